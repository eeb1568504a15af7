/*
 * Makes a self-signed certificate and its private key as two PEM files, and tells whether such
 * files exist and whether a certificate fits a name. make() checks the names, builds key and
 * certificate in memory, writes both to temporary files and only then replaces the old pair, so a
 * failure before the replacement leaves that pair as it was. ipAddress() decides, when names are
 * checked, written and compared, whether a name counts as an address.
 */
#include "selfsigned.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The release function is part of the type, so an Owned pointer stores no deleter of its own.
// unique_ptr does not call it for null.
template <auto release> struct Release {
    template <typename T> void operator()(T* object) const { release(object); }
};
template <typename T, auto release> using Owned = std::unique_ptr<T, Release<release>>;

using Key = Owned<EVP_PKEY, EVP_PKEY_free>;
using Certificate = Owned<X509, X509_free>;

constexpr long validDays = 3652; // ten years, leap days included
// A client whose clock runs up to an hour slow still finds a new certificate valid.
constexpr long backdatedSeconds = 3600;
constexpr std::size_t commonNameLimit = 64; // ub-common-name

// Reports the oldest entry of OpenSSL's error queue and drops the rest, so that a later failure
// does not name a leftover cause.
std::unexpected<std::string> notMade() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    std::string reason = "unbekannter Fehler";
    if (code != 0) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        reason = text;
    }
    return std::unexpected("Das Zertifikat konnte nicht erzeugt werden (OpenSSL: " + reason + ")");
}

// `action` ("Das Zertifikat konnte nicht geschrieben werden"), the file and the cause.
std::unexpected<std::string> fileFailure(const std::string& action, const std::string& path,
                                         int error) {
    std::string message = action + ": " + path;
    // 0 means that no system error is known; the message then ends with the path.
    if (error != 0)
        message += " (" + std::string(std::strerror(error)) + ")";
    return std::unexpected(message);
}

// The address `name` stands for: 4 bytes for IPv4, 16 for IPv6; nothing for a host name.
std::optional<std::vector<unsigned char>> ipAddress(const std::string& name) {
    unsigned char bytes[16];
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
        const std::string inner = name.substr(1, name.size() - 2);
        if (inet_pton(AF_INET6, inner.c_str(), bytes) == 1)
            return std::vector<unsigned char>(bytes, bytes + 16);
        return std::nullopt;
    }
    if (inet_pton(AF_INET, name.c_str(), bytes) == 1)
        return std::vector<unsigned char>(bytes, bytes + 4);
    if (inet_pton(AF_INET6, name.c_str(), bytes) == 1)
        return std::vector<unsigned char>(bytes, bytes + 16);
    return std::nullopt;
}

// Letters outside ASCII fail, so an international host name has to come in its ASCII form
// ("xn--…"), which is also what the IA5String in addAlternativeNames() can hold.
bool isDnsName(const std::string& name) {
    return !name.empty() && name.size() <= 253 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '.' || c == '_' || c == '*';
    });
}

// The names once each, in their first order; an error for a name that is neither an address
// nor a host name.
std::expected<std::vector<std::string>, std::string>
checkedNames(const std::vector<std::string>& names) {
    if (names.empty())
        return std::unexpected("Für das Zertifikat ist kein Name angegeben.");
    std::vector<std::string> unique;
    for (const std::string& name : names) {
        if (!ipAddress(name) && !isDnsName(name))
            return std::unexpected("Ungültiger Name für das Zertifikat: \"" + name + "\"");
        // Names are compared as text, so "::1" and "[::1]" both stay in the list.
        if (std::find(unique.begin(), unique.end(), name) == unique.end())
            unique.push_back(name);
    }
    // Only the first name becomes the common name, so the others may be longer.
    if (unique.front().size() > commonNameLimit)
        return std::unexpected("Der erste Name ist für das Zertifikat zu lang (höchstens 64 "
                               "Zeichen): " +
                               unique.front());
    return unique;
}

// The subjectAltName extension: each name as an IP address or a DNS name.
bool addAlternativeNames(X509* certificate, const std::vector<std::string>& names) {
    Owned<GENERAL_NAMES, GENERAL_NAMES_free> list(GENERAL_NAMES_new());
    if (!list)
        return false;
    for (const std::string& name : names) {
        Owned<GENERAL_NAME, GENERAL_NAME_free> entry(GENERAL_NAME_new());
        if (!entry)
            return false;
        if (const auto address = ipAddress(name)) {
            // `value` belongs to nobody until GENERAL_NAME_set0_value() hands it to the entry, so
            // a failure before that has to free it here. Freeing null does nothing.
            ASN1_OCTET_STRING* value = ASN1_OCTET_STRING_new();
            if (!value || !ASN1_OCTET_STRING_set(value, address->data(), int(address->size()))) {
                ASN1_OCTET_STRING_free(value);
                return false;
            }
            GENERAL_NAME_set0_value(entry.get(), GEN_IPADD, value);
        } else {
            ASN1_IA5STRING* value = ASN1_IA5STRING_new();
            if (!value || !ASN1_STRING_set(value, name.data(), int(name.size()))) {
                ASN1_IA5STRING_free(value);
                return false;
            }
            GENERAL_NAME_set0_value(entry.get(), GEN_DNS, value);
        }
        // The list stores the pointer itself. Releasing the entry only after a successful push
        // means that it is freed exactly once, by the entry on failure or by the list later.
        if (!sk_GENERAL_NAME_push(list.get(), entry.get()))
            return false;
        entry.release(); // the list owns it now
    }
    // The list is encoded into a new extension, so it can be freed on return. The 0 marks the
    // extension as not critical.
    return X509_add1_ext_i2d(certificate, NID_subject_alt_name, list.get(), 0,
                             X509V3_ADD_DEFAULT) == 1;
}

// The fixed extensions, in OpenSSL's configuration syntax.
bool addExtensions(X509* certificate) {
    // The values below refer to no configuration sections, so the context needs no database.
    // Issuer and subject are the same certificate because it signs itself.
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    const std::pair<int, const char*> extensions[] = {
        {NID_basic_constraints, "critical,CA:TRUE"},
        {NID_key_usage, "critical,digitalSignature,keyCertSign"},
        {NID_ext_key_usage, "serverAuth"},
        {NID_subject_key_identifier, "hash"}, // needs the public key in place
    };
    for (const auto& [nid, value] : extensions) {
        Owned<X509_EXTENSION, X509_EXTENSION_free> extension(
            X509V3_EXT_conf_nid(nullptr, &context, nid, value));
        // X509_add_ext() adds a copy at the end (-1), so the local extension is freed in each
        // round.
        if (!extension || !X509_add_ext(certificate, extension.get(), -1))
            return false;
    }
    return true;
}

// `names` must not be empty, which checkedNames() sees to. The certificate takes its own reference
// to the key; the caller keeps its own.
std::expected<Certificate, std::string> makeCertificate(EVP_PKEY* key,
                                                        const std::vector<std::string>& names) {
    Certificate certificate(X509_new());
    // 128 random bits make a repeated serial number practically impossible among certificates with
    // the same issuer name, and stay within the 20 bytes X.509 allows.
    Owned<BIGNUM, BN_free> serial(BN_new());
    if (!certificate || !serial || !X509_set_version(certificate.get(), X509_VERSION_3) ||
        !BN_rand(serial.get(), 128, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) ||
        !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate.get())))
        return notMade();

    time_t now = std::time(nullptr);
    // Both ends move back by the same hour, so the span stays 3652 days: a certificate made at
    // 12:00 UTC is valid from 11:00 to 11:00 UTC.
    if (!X509_time_adj(X509_getm_notBefore(certificate.get()), -backdatedSeconds, &now) ||
        !X509_time_adj_ex(X509_getm_notAfter(certificate.get()), validDays, -backdatedSeconds,
                          &now))
        return notMade();

    X509_NAME* subject = X509_get_subject_name(certificate.get());
    const std::string& commonName = names.front();
    // The subject is changed in place and then copied as the issuer, so it must be complete first.
    // Signing comes last because the signature covers everything set before. X509_sign() returns
    // the signature's length, hence the test for <= 0.
    if (!X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                    reinterpret_cast<const unsigned char*>(commonName.data()),
                                    int(commonName.size()), -1, 0) ||
        !X509_set_issuer_name(certificate.get(), subject) ||
        !X509_set_pubkey(certificate.get(), key) || !addExtensions(certificate.get()) ||
        !addAlternativeNames(certificate.get(), names) ||
        X509_sign(certificate.get(), key, EVP_sha256()) <= 0)
        return notMade();
    return certificate;
}

// A file under a temporary name beside its place, removed unless it was moved there.
struct TemporaryFile {
    // Empty while there is nothing to remove: before the file is created and after it was renamed.
    std::string path;
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!path.empty())
            ::unlink(path.c_str());
    }
};

// Writes what `write` puts into a BIO to a new file beside `path` with `mode` and flushes it
// to disk; `failure` names the file in the message.
std::expected<void, std::string> writeBeside(TemporaryFile& file, const std::string& path,
                                             mode_t mode, const std::function<int(BIO*)>& write,
                                             const std::string& failure) {
    // Being in the same directory keeps the file on the same file system, which rename() needs to
    // replace the target in one step. mkstemp() puts the actual name into this string.
    std::string name = path + ".XXXXXX";
    // mkstemp creates the file exclusively with mode 0600, so the key is never readable by
    // others, not even for a moment.
    const int descriptor = ::mkstemp(name.data());
    if (descriptor < 0)
        return fileFailure(failure, path, errno);
    // Set as soon as the file exists, so each failure below removes it.
    file.path = name;
    // A failure inside OpenSSL need not set errno; without this, the message could name an older,
    // unrelated error.
    errno = 0;
    // Unlike a mode given at creation, fchmod() is not subject to the umask, so 0644 comes out as
    // 0644.
    bool written = ::fchmod(descriptor, mode) == 0;
    if (written) {
        // BIO_NOCLOSE leaves the descriptor open for fsync() and close() below.
        Owned<BIO, BIO_free_all> bio(BIO_new_fd(descriptor, BIO_NOCLOSE));
        written = bio && write(bio.get()) == 1 && BIO_flush(bio.get()) == 1;
    }
    // The contents must be on disk before the rename; otherwise a crash could leave the final name
    // on an incomplete file.
    written = written && ::fsync(descriptor) == 0;
    // Kept now, because the calls that follow may change errno.
    const int error = errno;
    ERR_clear_error();
    // close() stands first so that it runs even after a failed write. When writing succeeded, the
    // error to report is that of close() itself.
    if (::close(descriptor) != 0 || !written)
        return fileFailure(failure, path, written ? errno : error);
    return {};
}

// Makes the renames in the directory of `path` durable; a failure here is no failure of the
// files themselves.
void syncDirectory(const std::string& path) {
    std::filesystem::path directory = std::filesystem::path(path).parent_path();
    // A bare file name such as "key.pem" has no parent path and lies in the current directory.
    if (directory.empty())
        directory = ".";
    const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

const std::string keyNotWritten = "Der Schlüssel konnte nicht geschrieben werden";
const std::string certificateNotWritten = "Das Zertifikat konnte nicht geschrieben werden";

} // namespace

std::expected<void, std::string> SelfSigned::make(const std::string& certificateFile,
                                                  const std::string& keyFile,
                                                  const std::vector<std::string>& names) {
    const auto checked = checkedNames(names);
    if (!checked)
        return std::unexpected(checked.error());
    const Key key(EVP_EC_gen("P-256"));
    if (!key)
        return notMade();
    const auto certificate = makeCertificate(key.get(), *checked);
    if (!certificate)
        return std::unexpected(certificate.error());

    // Both files are written in full before either is moved, so a full disk does not cost the old
    // pair. On an early return the destructors remove what was created.
    TemporaryFile keyTemporary;
    TemporaryFile certificateTemporary;
    if (auto written = writeBeside(
            keyTemporary, keyFile, 0600,
            [&](BIO* bio) {
                // No cipher and no passphrase are given, so the key is written unencrypted and its
                // file mode alone keeps other users out.
                return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr,
                                                nullptr);
            },
            keyNotWritten);
        !written)
        return written;
    if (auto written = writeBeside(
            certificateTemporary, certificateFile, 0644,
            [&](BIO* bio) { return PEM_write_bio_X509(bio, certificate->get()); },
            certificateNotWritten);
        !written)
        return written;

    // The old certificate goes first: between the two renames there is no certificate, so an
    // interrupted replacement is made again instead of pairing the new key with the old one.
    if (::unlink(certificateFile.c_str()) != 0 && errno != ENOENT)
        return fileFailure(certificateNotWritten, certificateFile, errno);
    // From here on, a failure leaves no certificate in place, and exists() gives false.
    if (::rename(keyTemporary.path.c_str(), keyFile.c_str()) != 0)
        return fileFailure(keyNotWritten, keyFile, errno);
    keyTemporary.path.clear();
    if (::rename(certificateTemporary.path.c_str(), certificateFile.c_str()) != 0)
        return fileFailure(certificateNotWritten, certificateFile, errno);
    certificateTemporary.path.clear();
    syncDirectory(keyFile);
    // The two files may lie in different directories, so each one is synced.
    syncDirectory(certificateFile);
    return {};
}

// Both files are needed, so a pair left half replaced by make() counts as missing. With `error`
// passed, a path that cannot be examined gives false instead of an exception.
bool SelfSigned::exists(const std::string& certificateFile, const std::string& keyFile) {
    std::error_code error;
    return std::filesystem::is_regular_file(certificateFile, error) &&
           std::filesystem::is_regular_file(keyFile, error);
}

// A file that cannot be opened or holds no readable certificate covers nothing. Only the first
// certificate in the file is looked at.
bool SelfSigned::covers(const std::string& certificateFile, const std::string& name) {
    const Owned<BIO, BIO_free> file(BIO_new_file(certificateFile.c_str(), "r"));
    if (!file)
        return false;
    const Certificate certificate(PEM_read_bio_X509(file.get(), nullptr, nullptr, nullptr));
    if (!certificate)
        return false;
    // Addresses are compared as bytes, so "[::1]" matches an entry made from "::1".
    if (const auto address = ipAddress(name))
        return X509_check_ip(certificate.get(), address->data(), address->size(), 0) == 1;
    // Wildcards count here: "*.home.lan" covers "a.home.lan" but not "home.lan". Errors are
    // negative, so only 1 means a match.
    return X509_check_host(certificate.get(), name.data(), name.size(), 0, nullptr) == 1;
}
