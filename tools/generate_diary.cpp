// generate-diary <file> [scale]: writes the largest data set the diary accepts (or that data
// set shrunk by `scale`, 0 < scale ≤ 1) as a pretty-printed diary file.

#include "backupjson.h"
#include "largediary.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The caller picks the stream: stdout when help was asked for, stderr when the arguments were
// wrong.
void printUsage(std::FILE* out, const char* program) {
    std::fprintf(out,
                 "usage: %s [--] <file> [scale]\n"
                 "Writes the largest data set the diary accepts (about 49 MB) to <file>, or that\n"
                 "data set shrunk by scale (above 0, at most 1).\n"
                 "  -h, --help  show this text\n"
                 "  --          ends the options (for a file name that begins with '-')\n",
                 program);
}

} // namespace

// Returns 0 after success or help, 1 when the data set is refused or the file cannot be written,
// and 2 for wrong arguments.
int main(int argc, char** argv) {
    // Options come first; anything else that begins with '-' is refused, so that a mistyped
    // option never becomes the name of a 49 MB file.
    std::vector<const char*> operands;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // A lone "-" and an empty argument count as operands too, the latter because its first
        // character is the terminating null. "-" then names a file, not standard output.
        if (optionsEnded || arg[0] != '-' || std::strcmp(arg, "-") == 0) {
            operands.push_back(arg);
        } else if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            printUsage(stdout, argv[0]);
            return 0;
        } else {
            std::fprintf(stderr, "%s: unknown option %s\n", argv[0], arg);
            printUsage(stderr, argv[0]);
            return 2;
        }
    }
    if (operands.empty() || operands.size() > 2) {
        printUsage(stderr, argv[0]);
        return 2;
    }
    const char* path = operands[0];
    double scale = 1.0;
    if (operands.size() == 2) {
        char* end = nullptr;
        scale = std::strtod(operands[1], &end);
        // Refuses text without a number, trailing characters as in "0.5x", and values out of
        // range. The range test is negated so that NaN, which fails both comparisons, is refused
        // as well.
        if (end == operands[1] || *end != '\0' || !(scale > 0 && scale <= 1)) {
            std::fprintf(stderr, "scale must be a number above 0 and at most 1\n");
            return 2;
        }
    }

    // Validating and encoding come before the file is opened, because opening truncates it: a
    // refused data set leaves an existing file as it was.
    const auto valid = largeDiary(scale).validated();
    if (!valid) {
        std::fprintf(stderr, "generated data set refused: %s\n", qPrintable(valid.error().message));
        return 1;
    }
    const QByteArray json = encodeBackup(*valid);

    QFile file(QString::fromLocal8Bit(path));
    // QFile buffers what is written, so a full disk may show only at the flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json) != json.size() ||
        !file.flush()) {
        std::fprintf(stderr, "cannot write %s: %s\n", path, qPrintable(file.errorString()));
        return 1;
    }
    file.close();
    std::printf("%s: %lld recipes, %lld entries, %lld measurements, %lld bytes (%.2f MB)\n", path,
                (long long)valid->recipes.size(), (long long)valid->entries.size(),
                (long long)valid->weightLog->size(), (long long)json.size(), json.size() / 1e6);
    return 0;
}
