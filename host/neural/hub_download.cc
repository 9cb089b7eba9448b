/*
 * Looks up one model file on a hub over HTTP and fetches it into a cache blob under a checksum.
 * hub_settings turns the environment into the HubSettings both requests use; query_remote_file
 * asks with HEAD requests and returns a RemoteFile, whose url, etag and size then drive
 * download_blob. Both get their libcurl handle from new_handle, whose header callback fills a
 * HeaderMap that is read once the transfer ends. During a GET, on_body and on_progress share one
 * Transfer: the first writes and hashes the bytes, the second draws the progress line.
 * libraries_loaded has to succeed before any helper here touches libcurl() or libcrypto().
 */
#include "host/neural/hub_download.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>

#include "host/neural/crypto_library.h"
#include "host/neural/curl_library.h"

namespace rozu::host::neural {
namespace {

namespace fs = std::filesystem;

// libcurl and libcrypto, which query_remote_file and download_blob load before anything here
// calls them.
const CurlLibrary& libcurl() { return *curl_library(nullptr); }
const CryptoLibrary& libcrypto() { return *crypto_library(nullptr); }

// Loads libcurl (and, for a download's checksum, libcrypto); false, with why one cannot be, when
// it cannot.
bool libraries_loaded(bool checksums, HubError* error) {
  std::string why;
  // A HEAD passes checksums = false, so a missing libcrypto stops downloads but not queries.
  if (curl_library(&why) != nullptr && (!checksums || crypto_library(&why) != nullptr)) return true;
  *error = {HubFailure::kUnreachable, why};
  return false;
}

// One deleter with an overload per handle type serves all four aliases below. unique_ptr skips it
// for a null handle, so a failed creation needs no special case.
struct CurlDeleter {
  void operator()(CURL* c) const { libcurl().easy_cleanup(c); }
  void operator()(curl_slist* l) const { libcurl().slist_free_all(l); }
  void operator()(CURLU* u) const { libcurl().url_cleanup(u); }
  void operator()(EVP_MD_CTX* m) const { libcrypto().md_ctx_free(m); }
};
using Curl = std::unique_ptr<CURL, CurlDeleter>;
using Headers = std::unique_ptr<curl_slist, CurlDeleter>;
using Url = std::unique_ptr<CURLU, CurlDeleter>;
using Digest = std::unique_ptr<EVP_MD_CTX, CurlDeleter>;

// A positive number of seconds from the variable, else the fallback: when it is unset, empty, not
// a number, zero or negative. Text after the number is ignored, so "15s" gives 15.
double seconds_from(const EnvLookup& env, const char* name, double fallback) {
  const char* v = env(name);
  if (v == nullptr || v[0] == '\0') return fallback;
  char* end = nullptr;
  const double s = std::strtod(v, &end);
  // Written as !(s > 0) rather than s <= 0 so that a NaN takes the fallback too.
  if (end == v || !(s > 0)) return fallback;
  // The cap, which also catches "inf", keeps the later conversions to long and to milliseconds in
  // range.
  return std::min(s, 1e6);
}

// Compares without regard to case, so "true" and "On" count; the whole value has to match, so "1 "
// does not.
bool env_true(const EnvLookup& env, const char* name) {
  const char* v = env(name);
  if (v == nullptr) return false;
  std::string s(v);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s == "1" || s == "ON" || s == "YES" || s == "TRUE";
}

// The scheme, host and port of `url`, or empty when it cannot be read.
std::string origin_of(const std::string& url) {
  Url u(libcurl().url());
  if (!u || libcurl().url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return "";
  std::string origin;
  for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
    char* text = nullptr;
    if (libcurl().url_get(u.get(), part, &text, part == CURLUPART_PORT ? CURLU_DEFAULT_PORT : 0) ==
        CURLUE_OK) {
      origin += text;
      origin += '|';
      libcurl().free(text);
    }
  }
  return origin;
}

// `location` read against `base`, as a browser follows a redirect.
std::string join_url(const std::string& base, const std::string& location) {
  Url u(libcurl().url());
  // The second url_set resolves against the address already in the handle, so the order matters: a
  // location of "/x/y" keeps the scheme and host of base, while an absolute one replaces it whole.
  if (!u || libcurl().url_set(u.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
      libcurl().url_set(u.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK) {
    return "";
  }
  char* text = nullptr;
  if (libcurl().url_get(u.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) return "";
  std::string joined(text);
  // Text that url_get hands out belongs to libcurl's allocator, hence the copy into joined and
  // libcurl's own free.
  libcurl().free(text);
  return joined;
}

// The header lines of the last response, by lower-case name.
using HeaderMap = std::map<std::string, std::string>;

// Called by libcurl once per header line. The data is not null-terminated, so its length comes
// from size * count, and returning anything but that count would make libcurl abort the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* headers = static_cast<HeaderMap*>(user);
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    headers->clear();  // a new response (after a 100 Continue, or a followed redirect)
  } else if (auto colon = line.find(':'); colon != std::string::npos) {
    // Splits at the first colon, so a value may hold colons itself, as an address does. A name
    // that comes twice keeps its last value, and the blank line closing the headers has no colon
    // and is dropped.
    std::string key = line.substr(0, colon);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t begin = colon + 1;
    while (begin < line.size() && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
    (*headers)[key] = line.substr(begin);
  }
  return size * count;
}

// A missing header and an empty one both read as "", which is why callers test with empty(). The
// key has to be given in lower case, as on_header stores it.
std::string header(const HeaderMap& headers, const std::string& key) {
  auto it = headers.find(key);
  return it != headers.end() ? it->second : "";
}

// An ETag as a blob's name: W/ and quotes taken off.
std::string normalize_etag(std::string etag) {
  // The prefix goes first, since the quote has to be at the front for the next test: W/"abc"
  // becomes "abc" in quotes, then abc. The size test stops a lone quote from counting as both
  // ends.
  if (etag.rfind("W/", 0) == 0) etag.erase(0, 2);
  if (etag.size() >= 2 && etag.front() == '"' && etag.back() == '"')
    etag = etag.substr(1, etag.size() - 2);
  return etag;
}

// Takes lower-case digits only, because download_blob compares the ETag as text with what hex_of
// writes, and that is lower case.
bool is_hex(const std::string& text, std::size_t length) {
  return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::optional<std::uint64_t> parse_size(const std::string& text) {
  // Nineteen digits at most: 9999999999999999999 is still below 2^64, so stoull cannot overflow
  // and throw. Signs and blanks fail the digit test, and the caller then treats the size as
  // unknown.
  if (text.empty() || text.size() > 19 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return std::stoull(text);
}

// Percent-encodes the characters of a revision a URL path cannot hold as they are ('/' too).
std::string encode_part(const std::string& text) {
  std::string out;
  // Read as unsigned char, since isalnum is undefined for negative values and bytes above 127
  // would be negative in a signed char. "refs/pr/1" comes out as "refs%2Fpr%2F1".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// Sets what the HEAD and the GET have in common. The handle keeps the raw pointers `headers` and
// `errors`, so both must outlive it, and `errors` must have room for CURL_ERROR_SIZE characters.
// An empty handle comes back when libcurl cannot make one.
Curl new_handle(const HubSettings& settings, const std::string& url, HeaderMap* headers,
                char* errors) {
  Curl curl(libcurl().easy_init());
  if (!curl) return curl;
  libcurl().easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  libcurl().easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  libcurl().easy_setopt(curl.get(), CURLOPT_USERAGENT, "rozu");
  libcurl().easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errors);
  libcurl().easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, on_header);
  libcurl().easy_setopt(curl.get(), CURLOPT_HEADERDATA, headers);
  libcurl().easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  // The limit on redirects matters as much as the one on the first address: without it a Location
  // could lead to another protocol.
  libcurl().easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // The cast drops the fraction, so 0.5 becomes 0, which libcurl takes as its default connect
  // timeout or as no stall limit; hence the minimum of 1 below.
  const auto stall = static_cast<long>(settings.stall_timeout_s);
  libcurl().easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, std::max(1L, stall));
  // Together with LOW_SPEED_TIME this ends a transfer that stays under one byte a second for the
  // stall time. A slow but moving download has no limit on its total time.
  libcurl().easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  libcurl().easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, std::max(1L, stall));
  return curl;
}

// The request's headers: no compression (the size is the file's), and the token where the
// address is the hub's own.
Headers request_headers(const HubSettings& settings, const std::string& url) {
  Headers list(libcurl().slist_append(nullptr, "Accept-Encoding: identity"));
  // Comparing origins for each address keeps the token from going along to a CDN the hub points
  // to.
  if (!settings.token.empty() && origin_of(url) == origin_of(settings.endpoint)) {
    const std::string auth = "Authorization: Bearer " + settings.token;
    // slist_append returns the head of the same list, so the list is released first; otherwise
    // reset would free nodes still in use. It copies the string, so auth may go out of scope.
    list.reset(libcurl().slist_append(list.release(), auth.c_str()));
  }
  return list;
}

std::string curl_reason(CURLcode code, const char* errors) {
  // The buffer holds the more specific text, but libcurl does not fill it for every error. The
  // callers zero it beforehand, so an empty one means the general text for the code is needed.
  return errors[0] != '\0' ? std::string(errors) : std::string(libcurl().easy_strerror(code));
}

// What a HEAD answered with an error status means.
HubError status_error(long status, const HeaderMap& headers, const std::string& url) {
  const std::string code = header(headers, "x-error-code");
  const std::string message = header(headers, "x-error-message");
  std::string detail = url + " answered " + std::to_string(status);
  if (!message.empty()) detail += " (" + message + ")";
  // Stands for every status not named below, such as 500 or 429.
  HubFailure failure = HubFailure::kBadAnswer;
  if (status == 401) {
    failure = HubFailure::kUnauthorized;
  } else if (status == 403) {
    failure = HubFailure::kForbidden;
  } else if (status == 404) {
    // A 404 counts as a missing model unless x-error-code says that the file or the revision is
    // what is missing.
    failure = code == "EntryNotFound"      ? HubFailure::kNoFile
              : code == "RevisionNotFound" ? HubFailure::kNoRevision
                                           : HubFailure::kNoModel;
  }
  return {failure, detail};
}

// The progress line of one download on standard error, redrawn at most five times a second and
// cleared at the end; files under a megabyte come and go too fast to show.
class Progress {
 public:
  static constexpr std::uint64_t kShownFrom = 1000000;

  Progress(bool shown, std::string label) : shown_(shown), label_(std::move(label)) {}
  ~Progress() {
    // Goes back to the first column and erases the line, only if one was drawn, so that other
    // output is left alone.
    if (drawn_) std::fputs("\r\033[K", stderr);
  }
  void show(std::uint64_t done, std::uint64_t total) {
    // A total of 0 means the size is not known; the line is then shown, as the file may be large.
    if (!shown_ || (total > 0 && total < kShownFrom)) return;
    const auto now = std::chrono::steady_clock::now();
    // The first call is not held back: drawn_ is still false then, and last_ holds no time worth
    // comparing.
    if (drawn_ && now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    drawn_ = true;
    const double mb = 1e6;
    if (total > 0) {
      // With 1500000 of 6000000 bytes this prints "1.5 of 6.0 MB (25%)". The min keeps the share
      // at 100% if more arrives than was announced, and the closing escape wipes what a longer
      // line left behind.
      std::fprintf(stderr, "\rrozu: downloading %s: %.1f of %.1f MB (%d%%)\033[K", label_.c_str(),
                   static_cast<double>(done) / mb, static_cast<double>(total) / mb,
                   static_cast<int>(std::min(done, total) * 100 / total));
    } else {
      std::fprintf(stderr, "\rrozu: downloading %s: %.1f MB\033[K", label_.c_str(),
                   static_cast<double>(done) / mb);
    }
    std::fflush(stderr);
  }

 private:
  bool shown_;
  std::string label_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_;
};

// The state of one GET: the file it writes, the checksum it keeps, how far it is.
struct Transfer {
  // Borrowed: Cleanup in download_blob owns the descriptor, as the Digest there owns `digest`.
  int fd = -1;
  // Tells a disk failure from a network one; libcurl's result code alone reports only that the
  // write callback failed.
  int write_errno = 0;
  std::uint64_t bytes = 0;
  EVP_MD_CTX* digest = nullptr;
  Progress* progress = nullptr;
  // The size the hub gave, or 0 when it gave none.
  std::uint64_t expected = 0;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  std::size_t done = 0;
  while (done < n) {
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; an
    // interrupted call is simply repeated.
    const ssize_t w = ::write(t->fd, data + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      t->write_errno = errno;
      return 0;  // ends the transfer
    }
    done += static_cast<std::size_t>(w);
  }
  // Reached only when the whole piece is on file, so the digest and the byte count cover the same
  // data.
  libcrypto().digest_update(t->digest, data, n);
  t->bytes += n;
  return n;
}

int on_progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  // The hub's size wins over libcurl's total, which is 0 as long as the answer has given no
  // length.
  const std::uint64_t whole = t->expected > 0 ? t->expected : static_cast<std::uint64_t>(total);
  t->progress->show(static_cast<std::uint64_t>(now), whole);
  // Any other value would make libcurl abort the transfer.
  return 0;
}

std::string hex_of(const unsigned char* bytes, unsigned n) {
  std::string out;
  char two[3];
  for (unsigned i = 0; i < n; ++i) {
    // Two digits for each byte, zero-padded, so that 10 gives "0a" and the length is twice n.
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    out += two;
  }
  return out;
}

// The git blob hash (SHA-1 of "blob SIZE\0" and the bytes) of the file at `path`.
std::string git_blob_sha1(const std::string& path, std::uint64_t size) {
  Digest ctx(libcrypto().md_ctx_new());
  // An empty result stands for failure. It cannot equal a 40-digit ETag, so download_blob reports
  // it as a mismatch.
  if (!ctx || libcrypto().digest_init(ctx.get(), libcrypto().sha1(), nullptr) != 1) return "";
  // The zero byte is part of what is hashed and has to be added as a string of length 1, since a
  // literal would end at it. A size of 12 gives the eight bytes "blob 12" and zero.
  const std::string head = "blob " + std::to_string(size) + std::string(1, '\0');
  libcrypto().digest_update(ctx.get(), head.data(), head.size());
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "";
  char buffer[1 << 16];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    libcrypto().digest_update(ctx.get(), buffer, n);
  std::fclose(f);
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  libcrypto().digest_final(ctx.get(), out, &length);
  return hex_of(out, length);
}

// Removes what downloads of the blob that were killed left beside it: its temporary files that
// no transfer has written to for a while (a live one writes at least once a stall timeout).
void remove_stale_parts(const fs::path& blob, double stall_timeout_s) {
  // The dot and the suffix tested below match how download_blob names its temporary files, so
  // finished blobs and the parts of other blobs are passed over.
  const std::string prefix = blob.filename().string() + ".";
  // At least ten minutes: a stall timeout of 10 gives 600 seconds, one of 400 gives 800.
  const auto quiet = std::chrono::seconds(static_cast<long>(std::max(600.0, 2 * stall_timeout_s)));
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(blob.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0 || !name.ends_with(".incomplete")) continue;
    std::error_code time_ec;
    const auto written = fs::last_write_time(entry.path(), time_ec);
    // A file whose time cannot be read is left alone; another process may have renamed or removed
    // it since it was listed.
    if (!time_ec && fs::file_time_type::clock::now() - written > quiet) {
      fs::remove(entry.path(), time_ec);
    }
  }
}

std::string random_tag() {
  std::random_device device;
  char tag[9];
  // Eight digits with leading zeros, and the closing null makes nine. The tag only makes a clash
  // unlikely; O_EXCL in download_blob is what rules out sharing a file.
  std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(device()));
  return tag;
}

}  // namespace

HubSettings hub_settings(const EnvLookup& env) {
  HubSettings s;
  s.cache_dir = hub_cache_dir(env);
  // An empty variable counts as unset and keeps the default. Trailing slashes are taken off
  // because resolve_url puts in its own.
  if (const char* e = env("HF_ENDPOINT"); e != nullptr && e[0] != '\0') {
    s.endpoint = e;
    while (!s.endpoint.empty() && s.endpoint.back() == '/') s.endpoint.pop_back();
  }
  if (const char* t = env("HF_TOKEN"); t != nullptr) s.token = t;
  // An empty HF_TOKEN falls through to the saved file as an unset one does.
  if (s.token.empty()) {
    // The token `hf auth login` saved, where HF_TOKEN_PATH or the clients' folder has it.
    const char* path = env("HF_TOKEN_PATH");
    const std::string file = path != nullptr && path[0] != '\0' ? std::string(path)
                             : hf_home_dir(env).empty()         ? std::string()
                                                                : hf_home_dir(env) + "/token";
    if (!file.empty()) {
      // Only the first line is read, and a file that cannot be opened leaves the token empty, so
      // requests go out without one.
      std::ifstream in(file);
      std::getline(in, s.token);
    }
  }
  const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!s.token.empty() && space(s.token.back())) s.token.pop_back();
  // Blanks and line ends are cut from both ends because the token goes into a header line as it
  // is.
  s.token.erase(0, std::find_if_not(s.token.begin(), s.token.end(), space) - s.token.begin());
  s.offline = env_true(env, "HF_HUB_OFFLINE") || env_true(env, "TRANSFORMERS_OFFLINE");
  s.query_timeout_s = seconds_from(env, "HF_HUB_ETAG_TIMEOUT", 10);
  s.stall_timeout_s = seconds_from(env, "HF_HUB_DOWNLOAD_TIMEOUT", 10);
  s.progress = ::isatty(2) == 1;
  return s;
}

std::string resolve_url(const HubSettings& settings, const HubName& name, const std::string& file) {
  // Only the revision is encoded: a branch name with a slash must stay one path segment, while the
  // slashes in the repo and the file are real separators.
  return settings.endpoint + "/" + name.repo + "/resolve/" + encode_part(name.revision) + "/" +
         file;
}

std::optional<RemoteFile> query_remote_file(const HubSettings& settings, const HubName& name,
                                            const std::string& file, HubError* error) {
  if (!libraries_loaded(false, error)) return std::nullopt;
  std::string url = resolve_url(settings, name, file);
  // Redirects that stay on the hub (a renamed model) are followed; one that leaves it (a CDN)
  // or that already describes the file is where the bytes are.
  for (int hop = 0; hop < 5; ++hop) {
    // Headers, error buffer and handle are new for each hop, so nothing from the last answer is
    // read as part of this one, and the token is decided anew for the new address.
    HeaderMap headers;
    char errors[CURL_ERROR_SIZE] = {};
    Curl curl = new_handle(settings, url, &headers, errors);
    Headers sent = request_headers(settings, url);
    if (!curl) {
      *error = {HubFailure::kUnreachable, "cannot start a transfer"};
      return std::nullopt;
    }
    // Turns the request into a HEAD. Redirects are not followed by libcurl here, because the
    // answer that redirects carries the commit and the linked headers read below.
    libcurl().easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
    libcurl().easy_setopt(curl.get(), CURLOPT_HTTPHEADER, sent.get());
    libcurl().easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS,
                          static_cast<long>(std::min(settings.query_timeout_s, 1e6) * 1000));
    const CURLcode code = libcurl().easy_perform(curl.get());
    if (code != CURLE_OK) {
      *error = {HubFailure::kUnreachable, url + ": " + curl_reason(code, errors)};
      return std::nullopt;
    }
    long status = 0;
    libcurl().easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // An error status still comes back as CURLE_OK, as FAILONERROR is not set on this handle, so
    // it needs its own test.
    if (status >= 400 || status < 200) {
      *error = status_error(status, headers, url);
      return std::nullopt;
    }
    // A 3xx without a Location has nowhere to lead and is read as a final answer.
    const bool redirect = status >= 300 && !header(headers, "location").empty();
    std::string target = redirect ? join_url(url, header(headers, "location")) : url;
    if (redirect && target.empty()) {
      *error = {HubFailure::kBadAnswer, url + " redirects to an address that cannot be read"};
      return std::nullopt;
    }
    // Another hop is taken only if the answer lacks x-linked-etag and its target stays on the same
    // origin. Otherwise this answer describes the file, and the target is merely where its bytes
    // are.
    if (redirect && header(headers, "x-linked-etag").empty() &&
        origin_of(target) == origin_of(url)) {
      url = target;
      continue;
    }
    RemoteFile remote;
    remote.url = target;
    remote.commit = header(headers, "x-repo-commit");
    if (!is_commit_hash(remote.commit)) {
      *error = {
          HubFailure::kBadAnswer,
          url + " gives no commit (X-Repo-Commit): not a Hugging Face hub; check HF_ENDPOINT"};
      return std::nullopt;
    }
    std::string etag = header(headers, "x-linked-etag");
    if (etag.empty()) etag = header(headers, "etag");
    remote.etag = normalize_etag(etag);
    // The length later chooses the checksum in download_blob: 64 digits for SHA-256, 40 for the
    // git hash.
    if (!is_hex(remote.etag, 64) && !is_hex(remote.etag, 40)) {
      *error = {HubFailure::kBadAnswer,
                url + " gives no checksum ETag that a download could be checked against (" +
                    (etag.empty() ? std::string("none") : etag) + ")"};
      return std::nullopt;
    }
    std::string size = header(headers, "x-linked-size");
    // On a redirect, content-length counts the redirect's own body, so it cannot stand in for the
    // file's size.
    if (size.empty() && !redirect) size = header(headers, "content-length");
    remote.size = parse_size(size);
    return remote;
  }
  *error = {HubFailure::kBadAnswer, url + ": too many redirects"};
  // Reached when five answers in a row were redirects on the same origin.
  return std::nullopt;
}

bool download_blob(const HubSettings& settings, const RemoteFile& remote,
                   const std::string& blob_path, const std::string& label, HubError* error) {
  if (!libraries_loaded(true, error)) return false;
  const fs::path blob(blob_path);
  std::error_code ec;
  fs::create_directories(blob.parent_path(), ec);
  if (ec) {
    *error = {HubFailure::kCache,
              "cannot make the folder " + blob.parent_path().string() + ": " + ec.message()};
    return false;
  }
  // Done before the space check, so that what it frees counts as free.
  remove_stale_parts(blob, settings.stall_timeout_s);
  // Without a known size there is nothing to compare, and a failing statvfs does not stop the
  // download either; a full disk then shows up as a write error in on_body.
  if (remote.size) {
    struct statvfs vfs {};
    if (::statvfs(blob.parent_path().c_str(), &vfs) == 0) {
      // f_bavail counts blocks of f_frsize bytes open to ordinary users. The cast comes first so
      // that the product is computed in 64 bits.
      const std::uint64_t free_bytes = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
      if (free_bytes < *remote.size) {
        *error = {HubFailure::kCache,
                  blob.parent_path().string() + " has " + std::to_string(free_bytes / 1000000) +
                      " MB free, " + std::to_string(*remote.size / 1000000 + 1) + " MB are needed"};
        return false;
      }
    }
  }
  // In the blob's own folder, so the rename at the end stays within one file system.
  const std::string temporary = blob_path + "." + random_tag() + ".incomplete";
  // O_EXCL makes the open fail if the name exists, so two downloads of one blob cannot write into
  // the same file.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = {HubFailure::kCache, "cannot write " + temporary + ": " + std::strerror(errno)};
    return false;
  }
  // Whatever happens below, the temporary file does not outlive this call.
  struct Cleanup {
    const std::string& path;
    int fd;
    bool keep = false;
    ~Cleanup() {
      if (fd >= 0) ::close(fd);
      if (!keep) ::unlink(path.c_str());
    }
  } cleanup{temporary, fd};

  Digest digest(libcrypto().md_ctx_new());
  const bool sha256 = remote.etag.size() == 64;
  if (!digest ||
      libcrypto().digest_init(digest.get(), sha256 ? libcrypto().sha256() : libcrypto().sha1(),
                              nullptr) != 1) {
    *error = {HubFailure::kBadAnswer, "cannot start a checksum"};
    return false;
  }
  Progress progress(settings.progress, label);
  // The handle is given pointers to this and to the locals around it, so they have to live until
  // easy_perform returns.
  Transfer transfer{fd, 0, 0, digest.get(), &progress, remote.size.value_or(0)};
  HeaderMap headers;
  char errors[CURL_ERROR_SIZE] = {};
  Curl curl = new_handle(settings, remote.url, &headers, errors);
  Headers sent = request_headers(settings, remote.url);
  if (!curl) {
    *error = {HubFailure::kUnreachable, "cannot start a transfer"};
    return false;
  }
  libcurl().easy_setopt(curl.get(), CURLOPT_HTTPHEADER, sent.get());
  // Unlike the HEAD, the GET wants only the bytes, so libcurl may follow redirects itself.
  libcurl().easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  libcurl().easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
  // Makes a status of 400 or more fail the transfer, so that an error page is not written as if it
  // were the file.
  libcurl().easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
  libcurl().easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, on_body);
  libcurl().easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);
  // libcurl calls on_progress only when NOPROGRESS is 0.
  libcurl().easy_setopt(curl.get(), CURLOPT_NOPROGRESS, settings.progress ? 0L : 1L);
  libcurl().easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, on_progress);
  libcurl().easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &transfer);
  const CURLcode code = libcurl().easy_perform(curl.get());
  long status = 0;
  libcurl().easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  const std::string got = std::to_string(transfer.bytes) +
                          (remote.size ? " of " + std::to_string(*remote.size) : std::string()) +
                          " bytes";
  // Tested before the result code: a failed write also makes easy_perform fail, and would
  // otherwise be reported as a cut transfer.
  if (transfer.write_errno != 0) {
    *error = {HubFailure::kCache,
              "cannot write " + temporary + ": " + std::strerror(transfer.write_errno)};
    return false;
  }
  if (code == CURLE_HTTP_RETURNED_ERROR) {
    *error = status_error(status, headers, remote.url);
    return false;
  }
  if (code != CURLE_OK) {
    *error = {transfer.bytes > 0 || code == CURLE_PARTIAL_FILE ? HubFailure::kCut
                                                               : HubFailure::kUnreachable,
              remote.url + ": " + curl_reason(code, errors) + " after " + got};
    return false;
  }
  // Catches a transfer libcurl saw end normally, but with another length than the hub announced.
  if (remote.size && transfer.bytes != *remote.size) {
    *error = {HubFailure::kCut, remote.url + ": the transfer ended after " + got};
    return false;
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    cleanup.fd = -1;
    *error = {HubFailure::kCache, "cannot write " + temporary + ": " + std::strerror(errno)};
    return false;
  }
  // The descriptor is closed by now, and its number may be reused, so Cleanup must not close it
  // again.
  cleanup.fd = -1;
  std::string sum;
  if (sha256) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    libcrypto().digest_final(digest.get(), out, &length);
    sum = hex_of(out, length);
  } else {
    // The git hash starts with the length, which is certain only once all the bytes are in, so it
    // is computed by reading the finished file again.
    sum = git_blob_sha1(temporary, transfer.bytes);
  }
  if (sum != remote.etag) {
    *error = {HubFailure::kMismatch, remote.url + ": " + (sha256 ? "SHA-256 " : "git SHA-1 ") +
                                         sum + ", the hub's checksum is " + remote.etag};
    return false;
  }
  // The rename replaces a blob already there in one step, so a reader finds the old file or the
  // whole new one.
  if (::rename(temporary.c_str(), blob_path.c_str()) != 0) {
    *error = {HubFailure::kCache,
              "cannot rename " + temporary + " to " + blob_path + ": " + std::strerror(errno)};
    return false;
  }
  // The temporary name is gone after the rename, so there is nothing left to unlink.
  cleanup.keep = true;
  return true;
}

}  // namespace rozu::host::neural
