// rp_demodb --out DIR --name NAME [--size small|default|bench|bench3m|bench10m] [--seed N]
// Writes DIR/NAME.sqlite and DIR/QM_ESTADISTICAS.sqlite.
#include "DemoDb.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int usage(const char *problem)
{
    std::fprintf(stderr,
                 "rp_demodb: %s\n"
                 "usage: rp_demodb --out DIR --name NAME [--size small|default|bench|bench3m|bench10m] [--seed N]\n",
                 problem);
    return 2;
}

bool parseSeed(const std::string &text, uint64_t *seed)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    char *end = nullptr;
    *seed = std::strtoull(text.c_str(), &end, 10);
    return end && *end == '\0';
}

bool validName(const std::string &name)
{
    return !name.empty()
        && name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-")
        == std::string::npos;
}

} // namespace

int main(int argc, char **argv)
{
    demodb::Options options;
    options.name.clear();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return usage(("missing value after " + arg).c_str());
        const std::string value = argv[++i];
        if (arg == "--out")
            options.outDir = value;
        else if (arg == "--name")
            options.name = value;
        else if (arg == "--size") {
            if (!demodb::parseSize(value, &options.size))
                return usage(("unknown size " + value).c_str());
        } else if (arg == "--seed") {
            if (!parseSeed(value, &options.seed))
                return usage(("bad seed " + value).c_str());
        } else
            return usage(("unknown option " + arg).c_str());
    }
    if (options.outDir.empty())
        return usage("--out is required");
    if (!validName(options.name))
        return usage("--name must be letters, digits, '_' or '-'");
    std::string error;
    if (!demodb::generate(options, &error)) {
        std::fprintf(stderr, "rp_demodb: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
