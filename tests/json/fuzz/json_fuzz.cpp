// libFuzzer target: any bytes are read without crash or hang, and a read
// without faults survives a write and a second read unchanged.
#include "JSON.h"
#include "TestWriter.h"

#include <cstdint>
#include <cstdlib>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const JSON::Value v = JSON::Parse(text);
    if (v.isEmpty() || !JSON::GetParseErrors().isEmpty())
        return 0;
    const QString written = jsontest::write(v);
    const JSON::Value again = JSON::Parse(written);
    if (!JSON::GetParseErrors().isEmpty() || !(again == v)) {
        std::fprintf(stderr, "round trip differs:\n%s\n", written.toUtf8().constData());
        std::abort();
    }
    return 0;
}
