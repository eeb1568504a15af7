// generate-diary <file> [scale]: writes the largest data set the diary accepts (or that data
// set shrunk by `scale`, 0 < scale ≤ 1) as a pretty-printed diary file.

#include "backupjson.h"
#include "largediary.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>

// Exit codes tell the caller what went wrong: 2 for bad arguments, 1 when the data set is refused
// or the file cannot be written.
int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <file> [scale]\n", argv[0]);
        return 2;
    }
    double scale = 1.0;
    if (argc == 3) {
        char* end = nullptr;
        scale = std::strtod(argv[2], &end);
        // The first two tests reject text without a leading number and text with something after
        // it, such as "0.5x". The range test is negated as a whole so that "nan", which strtod
        // accepts, fails too.
        if (end == argv[2] || *end != '\0' || !(scale > 0 && scale <= 1)) {
            std::fprintf(stderr, "scale must be a number above 0 and at most 1\n");
            return 2;
        }
    }

    const auto valid = largeDiary(scale).validated();
    if (!valid) {
        std::fprintf(stderr, "generated data set refused: %s\n", qPrintable(valid.error().message));
        return 1;
    }
    const QByteArray json = encodeBackup(*valid);

    QFile file(QString::fromLocal8Bit(argv[1]));
    // A short write counts as a failure, and flush() pushes out buffered bytes so that a full disk
    // shows up here and not after success was reported.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json) != json.size() ||
        !file.flush()) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[1], qPrintable(file.errorString()));
        return 1;
    }
    file.close();
    std::printf("%s: %lld recipes, %lld entries, %lld measurements, %lld bytes (%.2f MB)\n",
                argv[1], (long long)valid->recipes.size(), (long long)valid->entries.size(),
                (long long)valid->weightLog->size(), (long long)json.size(), json.size() / 1e6);
    return 0;
}
