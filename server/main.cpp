// kostkladde-friends: the friends service of the Kostkladde app, over HTTPS.
//
// Without a certificate of its own it makes a self-signed one (once) in its directory and
// prints the address and the certificate to build the app with.

#include "httpsservice.h"
#include "selfsigned.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Goes to standard output with exit code 0 for --help, and to standard error with exit code 2 when
// parse() appends it to the message about a bad option.
constexpr const char* usage = R"(Aufruf: kostkladde-friends [Optionen]

  --listen HOST:PORT    Adresse, auf der der Dienst lauscht (Standard 127.0.0.1:8443;
                        [::]:8443 oder 0.0.0.0:8443 für alle Adressen)
  --name NAME           Name oder IP-Adresse, unter der die App den Dienst erreicht
                        (Standard: die Lausch-Adresse, bei allen Adressen der Rechnername)
  --directory DIR       Verzeichnis für Datenbank und selbst signiertes Zertifikat
                        (Standard: $STATE_DIRECTORY oder das aktuelle Verzeichnis)
  --database ADRESSE    SQLite-Datei oder postgresql://… (Standard: DIR/friends.db)
  --certificate DATEI   Zertifikat (PEM); ohne: selbst signiert in DIR
  --key DATEI           privater Schlüssel des Zertifikats (PEM)
  --threads N           Arbeits-Threads (Standard: Anzahl der Prozessorkerne)
  --no-rate-limits      keine Anfrage-Grenzen (nur für Lastmessungen auf dem eigenen Rechner)
  --help                diese Hilfe

Umgebungsvariablen statt Optionen: KK_FRIENDS_LISTEN, KK_FRIENDS_NAME, KK_FRIENDS_DIRECTORY,
KK_FRIENDS_DATABASE, KK_FRIENDS_CERTIFICATE, KK_FRIENDS_KEY, KK_FRIENDS_THREADS.
)";

// What parse() gathers from environment and command line. An empty string means "not given":
// main() then derives the value, such as the database path from the directory, or the name from
// the listening address.
struct Arguments {
    std::string listen = "127.0.0.1:8443";
    std::string name;
    std::string directory;
    std::string database;
    std::string certificate;
    std::string key;
    // hardware_concurrency() may return 0 when the number of cores is unknown, hence the lower
    // bound of 1.
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    bool rateLimited = true;
};

// An unset variable and an empty one both give "". The null check is needed because a std::string
// must not be built from a null pointer.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Leaves `into` untouched when the variable is unset or empty, so a default set earlier survives.
void takeEnvironment(std::string& into, const char* name) {
    if (std::string value = environment(name); !value.empty())
        into = std::move(value);
}

// Accepts only text that is a decimal number from end to end: "8x" stops before the end, "" and
// "-1" give no number, and a value too large for unsigned is reported as an error. All of these
// return nullopt.
std::optional<unsigned> number(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The arguments, or the message to print and the exit code.
std::expected<Arguments, std::pair<std::string, int>> parse(int argc, char** argv) {
    // Later sources overwrite earlier ones: the defaults of Arguments, then the environment, then
    // the command line.
    Arguments arguments;
    takeEnvironment(arguments.listen, "KK_FRIENDS_LISTEN");
    takeEnvironment(arguments.name, "KK_FRIENDS_NAME");
    arguments.directory = environment("STATE_DIRECTORY");
    takeEnvironment(arguments.directory, "KK_FRIENDS_DIRECTORY");
    takeEnvironment(arguments.database, "KK_FRIENDS_DATABASE");
    takeEnvironment(arguments.certificate, "KK_FRIENDS_CERTIFICATE");
    takeEnvironment(arguments.key, "KK_FRIENDS_KEY");
    // Kept as text so that the variable and --threads pass the same check below. An invalid
    // variable does no harm when the option replaces it.
    std::string threads = environment("KK_FRIENDS_THREADS");

    const std::vector<std::string_view> words(argv + 1, argv + argc);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (word == "--help" || word == "-h")
            return std::unexpected(std::pair{std::string(usage), 0});
        if (word == "--no-rate-limits") {
            arguments.rateLimited = false;
            continue;
        }
        // Every option that takes a value is mapped to the string it fills, and nullptr marks an
        // unknown word. An option given twice keeps its last value.
        std::string* into = word == "--listen"        ? &arguments.listen
                            : word == "--name"        ? &arguments.name
                            : word == "--directory"   ? &arguments.directory
                            : word == "--database"    ? &arguments.database
                            : word == "--certificate" ? &arguments.certificate
                            : word == "--key"         ? &arguments.key
                            : word == "--threads"     ? &threads
                                                      : nullptr;
        // The second condition catches an option that is the last word and so has no value. The
        // value itself isn't examined: in "--name --key", the name becomes "--key".
        if (!into || i + 1 == words.size())
            return std::unexpected(std::pair{
                "Unbekannte oder unvollständige Option: " + std::string(word) + "\n\n" + usage, 2});
        *into = std::string(words[++i]);
    }
    if (!threads.empty()) {
        const auto count = number(threads);
        if (!count || *count == 0 || *count > 256)
            return std::unexpected(std::pair{"Ungültige Anzahl Threads: " + threads, 2});
        arguments.threads = *count;
    }
    // Checked after both sources are merged, so the certificate may come from the environment and
    // the key from the command line. main() relies on this and tests only the certificate.
    if (arguments.certificate.empty() != arguments.key.empty())
        return std::unexpected(
            std::pair{std::string("--certificate und --key gehören zusammen."), 2});
    return arguments;
}

// "host:port", "[v6]:port": the host without brackets and the port.
std::optional<std::pair<std::string, unsigned short>> hostAndPort(std::string_view text) {
    // The last colon separates the port, since an IPv6 host has colons of its own: "[::1]:8443"
    // splits into "[::1]" and "8443", and the brackets are then removed to leave "::1".
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::string_view host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    // Port 0 passes and lets the system pick a free port. Nothing after the colon fails in
    // number().
    const auto port = number(text.substr(colon + 1));
    if (host.empty() || !port || *port > 65535)
        return std::nullopt;
    return std::pair{std::string(host), static_cast<unsigned short>(*port)};
}

// These addresses can be listened on but tell the app no destination, so main() puts machineName()
// in their place.
bool isEverywhere(const std::string& host) {
    return host == "0.0.0.0" || host == "::";
}

std::string machineName() {
    // Zero-filled, with one byte withheld from gethostname(), so the text is terminated even if a
    // long name is cut off.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    return name;
}

// The address for the app's endpoint setting.
std::string appAddress(const std::string& name, unsigned short port) {
    const bool v6 = name.find(':') != std::string::npos;
    return "https://" + (v6 ? "[" + name + "]" : name) + ":" + std::to_string(port);
}

// Raises the soft limit of open files to the hard limit (a shell gives 1,024 by default,
// which a thousand idle connections use up); the soft limit then in force.
std::size_t raiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    // A process may raise its soft limit up to the hard one without privileges. `limit` changes
    // only on success, so the value returned is the one really in force.
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    // Without a limit the largest size_t is returned, so that connectionCap() doesn't lower the
    // configured number of connections.
    return limit.rlim_cur == RLIM_INFINITY ? std::size_t(-1) : std::size_t(limit.rlim_cur);
}

} // namespace

// Exit codes: 0 after --help or a normal end, 2 for invalid arguments, 1 when the certificate
// can't be made or the service can't start.
int main(int argc, char** argv) {
    const auto parsed = parse(argc, argv);
    if (!parsed) {
        (parsed.error().second == 0 ? std::cout : std::cerr) << parsed.error().first;
        return parsed.error().second;
    }
    Arguments arguments = *parsed;
    const auto listen = hostAndPort(arguments.listen);
    if (!listen) {
        std::cerr << "Ungültige Lausch-Adresse: " << arguments.listen << " (erwartet HOST:PORT)\n";
        return 2;
    }
    const std::filesystem::path directory = arguments.directory.empty()
                                                ? std::filesystem::current_path()
                                                : std::filesystem::path(arguments.directory);
    // Used both in the self-signed certificate and in the address printed for the app, so the two
    // agree when a certificate is newly made.
    std::string name = arguments.name;
    if (name.empty())
        name = isEverywhere(listen->first) ? machineName() : listen->first;

    ServiceSettings settings;
    settings.host = listen->first;
    settings.port = listen->second;
    settings.threads = arguments.threads;
    // Raised before the cap is computed from it. With 1,024 files and 2 threads, connectionCap()
    // reserves 32 + 8 * 2 = 48, which leaves 976 connections instead of the default 10,000.
    const std::size_t openFiles = raiseOpenFileLimit();
    settings.connections =
        std::min(settings.connections, connectionCap(openFiles, settings.threads));
    settings.rateLimited = arguments.rateLimited;
    settings.database =
        arguments.database.empty() ? (directory / "friends.db").string() : arguments.database;
    bool selfSigned = false;
    if (arguments.certificate.empty()) {
        selfSigned = true;
        settings.certificateFile = (directory / "friends-certificate.pem").string();
        settings.keyFile = (directory / "friends-key.pem").string();
        if (!SelfSigned::exists(settings.certificateFile, settings.keyFile)) {
            // The local names are added so that the certificate also serves clients on the same
            // machine. The comparison avoids a duplicate: for the name "localhost" the list has
            // three entries, not four.
            std::vector<std::string> names{name};
            for (const char* local : {"localhost", "127.0.0.1", "::1"})
                if (name != local)
                    names.emplace_back(local);
            if (const auto made =
                    SelfSigned::make(settings.certificateFile, settings.keyFile, names);
                !made) {
                std::cerr << made.error() << "\n";
                return 1;
            }
        }
        // An app built with the old certificate trusts only that one, so it is not replaced.
        if (!SelfSigned::covers(settings.certificateFile, name))
            std::cerr << "Achtung: Das selbst signierte Zertifikat " << settings.certificateFile
                      << " gilt nicht für " << name
                      << ". Lösche es samt Schlüssel, damit beim nächsten Start ein neues "
                         "entsteht, und baue die App mit dem neuen Zertifikat.\n";
    } else {
        settings.certificateFile = arguments.certificate;
        settings.keyFile = arguments.key;
    }

    // The service logs from the threads of several workers, and the lock keeps their lines whole.
    // Declared before `service`, the mutex outlives the callback that refers to it.
    std::mutex logMutex;
    HttpsService service(settings, [&logMutex](const std::string& line) {
        const std::lock_guard lock(logMutex);
        std::cerr << line << std::endl;
    });
    const auto port = service.start();
    if (!port) {
        std::cerr << port.error() << "\n";
        return 1;
    }
    // Prints the port start() returned, not settings.port, which may be 0.
    std::cout << "Kostkladde-Freundesdienst läuft.\n"
              << "Adresse für die App: " << appAddress(name, *port) << "\n";
    if (settings.connections < ServiceSettings().connections)
        std::cout << "Höchstens " << settings.connections << " Verbindungen zugleich (der Dienst "
                  << "darf " << openFiles << " Dateien offen halten).\n";
    if (selfSigned)
        std::cout << "Selbst signiertes Zertifikat: " << settings.certificateFile << "\n";
    // run() blocks until the service is stopped. Without the flush, output to a pipe or file could
    // sit in the buffer until then.
    std::cout << std::flush;
    service.run();
    return 0;
}
