/*
 * Reads the version a database file records straight from its header bytes, without the engine,
 * and words why a later version is refused.
 */
#include "SchemaVersion.h"

#include <cstdint>
#include <cstring>
#include <fstream>

namespace ado {

bool sqliteFileHeader(const std::string &path, int *version)
{
    static constexpr char kMagic[] = "SQLite format 3"; // and its NUL: the header's first 16 bytes
    static constexpr std::streamsize kHeader = 100;
    static constexpr int kUserVersion = 60;
    std::ifstream file(path, std::ios::binary);
    unsigned char header[kHeader] = {};
    if (!file || !file.read(reinterpret_cast<char *>(header), kHeader)
        || std::memcmp(header, kMagic, sizeof kMagic) != 0)
        return false;
    std::uint32_t v = 0;
    // Bytes 60 to 63 are assembled most significant first: 00 00 00 06 gives 6.
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | header[kUserVersion + i];
    *version = int(std::int32_t(v)); // big-endian, signed as the pragma reads it
    return true;
}

int sqliteFileVersion(const std::string &path)
{
    int version = -1;
    // An unreadable file, a short header or a missing magic yields -1, below every version
    // written.
    return sqliteFileHeader(path, &version) ? version : -1;
}

std::string newerVersionReason(int version)
{
    return "es de la versión " + std::to_string(version) + " y este programa conoce hasta la versión "
        + std::to_string(kSqliteSchemaVersion);
}

} // namespace ado
