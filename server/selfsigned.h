#pragma once

#include <expected>
#include <string>
#include <vector>

// The service's own TLS certificate, for local use and small deployments that have none from
// a certificate authority. An app built with this certificate (KK_FRIENDS_CERTIFICATE) trusts
// exactly it for the friends service, so the certificate is its own trust anchor: it is a CA
// certificate (basicConstraints CA:TRUE, keyUsage keyCertSign) that signed itself.
namespace SelfSigned {

// Makes an EC P-256 key and a self-signed X.509 v3 certificate for `names` and writes both as
// PEM files. The subject's common name is the first name; every name goes into the
// subjectAltName, as an IP address when it reads as one (IPv6 also in brackets, "[::1]"),
// otherwise as a DNS name (letters, digits, '-', '.', '_', '*'). Repeated names count once.
// The certificate is valid from an hour ago for ten years (3652 days), with a random 128-bit
// serial number, signed with SHA-256, for server authentication.
//
// The key file has mode 0600. Each file is written under a temporary name beside it, flushed
// to disk and then renamed over the old one, so no reader sees half a file. An old
// certificate is removed before the new key is put in place, so a crash in between leaves the
// key without a certificate (exists() is false and the pair is made again), never a new key
// beside an old certificate. A failure leaves no temporary file behind; its message (German,
// for the operator) names the file.
std::expected<void, std::string> make(const std::string& certificateFile,
                                      const std::string& keyFile,
                                      const std::vector<std::string>& names);

// Whether both files exist (as regular files or links to them), so a pair made earlier can be
// used again. Whether they can be read and belong together shows when the service loads them.
bool exists(const std::string& certificateFile, const std::string& keyFile);

// Whether the certificate in `certificateFile` is valid for `name` (a host name or an IP
// address, as for make()); false when the file cannot be read.
bool covers(const std::string& certificateFile, const std::string& name);

} // namespace SelfSigned
