#include "desktop_updates/http_fetch.hpp"

#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "common/url.hpp"

namespace nimbrel::desktop_updates {
namespace {

using common::Code;
using common::fail;

constexpr long kConnectTimeoutSeconds = 15;
constexpr long kTotalTimeoutSeconds = 120;

bool curl_ready() {
  // A function-local static is initialised exactly once even under concurrent first calls.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

struct Transfer {
  const FetchRequest& request;
  CURL* handle;
  std::vector<std::uint8_t> body;
  std::optional<std::uint64_t> total;
  bool started = false;  // the headers of the 200 response are complete
  std::optional<Code> failure;

  bool cancelled() const { return request.cancel != nullptr && request.cancel->fired(); }
  // Records why the transfer stops; the callbacks then answer curl with an error.
  void stop(Code code) {
    if (!failure) failure = code;
  }
};

// Called per header line; the empty line ends a response's headers. The status and the announced
// length are judged there, before any byte of the body is read.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  // Trailers of a chunked body arrive here too, after the response has started.
  if (transfer.started || (line != "\r\n" && line != "\n")) return length;
  try {
    long status = 0;
    curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200) return length;  // an interim response; the real one follows
    if (status != 200) {
      transfer.stop(Code::network);
      return 0;
    }
    curl_off_t announced = -1;
    curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced >= 0) {
      if (static_cast<std::uint64_t>(announced) > transfer.request.max_bytes) {
        transfer.stop(Code::too_large);
        return 0;
      }
      transfer.total = static_cast<std::uint64_t>(announced);
      transfer.body.reserve(static_cast<std::size_t>(announced));
    }
    if (transfer.cancelled()) {
      transfer.stop(Code::cancelled);
      return 0;
    }
    transfer.started = true;
    if (transfer.request.progress) transfer.request.progress(0, transfer.total);
    return length;
  } catch (...) {  // nothing may unwind through curl
    transfer.stop(Code::failed);
    return 0;
  }
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  if (transfer.cancelled()) {
    transfer.stop(Code::cancelled);
    return CURL_WRITEFUNC_ERROR;
  }
  if (length > transfer.request.max_bytes - transfer.body.size()) {
    transfer.stop(Code::too_large);
    return CURL_WRITEFUNC_ERROR;
  }
  try {
    transfer.body.insert(transfer.body.end(), data, data + length);
    if (transfer.request.progress) transfer.request.progress(transfer.body.size(), transfer.total);
    return length;
  } catch (...) {  // nothing may unwind through curl
    transfer.stop(Code::failed);
    return CURL_WRITEFUNC_ERROR;
  }
}

// Called while connecting and waiting as well as between chunks: the cancel signal's poll.
int on_wait(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (!transfer.cancelled()) return 0;
  transfer.stop(Code::cancelled);
  return 1;
}

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// The address part by part, as the splitter read it, rather than the text for libcurl to read
// again its own way. Empty when libcurl refuses a part (a host name it does not allow).
UrlHandle address_of(const common::UrlParts& parts) {
  UrlHandle url(curl_url(), &curl_url_cleanup);
  if (!url) return url;
  const auto set = [&](CURLUPart part, const std::string& value) {
    return curl_url_set(url.get(), part, value.c_str(), 0) == CURLUE_OK;
  };
  const bool complete = set(CURLUPART_SCHEME, parts.scheme) && set(CURLUPART_HOST, parts.host) &&
                        (!parts.port || set(CURLUPART_PORT, std::to_string(*parts.port))) &&
                        set(CURLUPART_PATH, parts.path.empty() ? "/" : parts.path) &&
                        (!parts.query || set(CURLUPART_QUERY, *parts.query));
  if (!complete) url.reset();
  return url;
}

// False as soon as one option is refused (an option this libcurl does not know, for example).
class Options {
 public:
  explicit Options(CURL* handle) : handle_(handle) {}
  template <class T>
  Options& set(CURLoption option, T value) {
    ok_ = ok_ && curl_easy_setopt(handle_, option, value) == CURLE_OK;
    return *this;
  }
  bool ok() const { return ok_; }

 private:
  CURL* handle_;
  bool ok_ = true;
};

}  // namespace

common::Result<std::vector<std::uint8_t>, Code> fetch(const FetchRequest& request) {
  if (request.cancel != nullptr && request.cancel->fired()) return fail(Code::cancelled);
  // Nothing is sent for an address the splitter refuses, and no credentials are ever sent.
  const auto parts = common::split_url(request.url);
  if (!parts || parts->scheme != "https" || parts->user || parts->password) return fail(Code::network);
  if (!curl_ready()) return fail(Code::network);
  const auto address = address_of(*parts);
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), &curl_easy_cleanup);
  if (!address || !handle) return fail(Code::network);

  Transfer transfer{.request = request, .handle = handle.get()};
  Options options(handle.get());
  options.set(CURLOPT_CURLU, address.get())
      // The path goes out as the policy saw it, "." and ".." segments included.
      .set(CURLOPT_PATH_AS_IS, 1L)
      .set(CURLOPT_PROTOCOLS_STR, "https")
      // Redirects are not followed; curl refuses an empty list here, so it names https alone.
      .set(CURLOPT_REDIR_PROTOCOLS_STR, "https")
      .set(CURLOPT_FOLLOWLOCATION, 0L)
      // An empty proxy overrides https_proxy and the like from the environment.
      .set(CURLOPT_PROXY, "")
      .set(CURLOPT_NOPROXY, "*")
      .set(CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds)
      .set(CURLOPT_TIMEOUT, kTotalTimeoutSeconds)
      // Timeouts must not use signals: fetches run on worker threads.
      .set(CURLOPT_NOSIGNAL, 1L)
      .set(CURLOPT_SSL_VERIFYPEER, 1L)
      .set(CURLOPT_SSL_VERIFYHOST, 2L)
      .set(CURLOPT_HEADERFUNCTION, &on_header)
      .set(CURLOPT_HEADERDATA, &transfer)
      .set(CURLOPT_WRITEFUNCTION, &on_body)
      .set(CURLOPT_WRITEDATA, &transfer)
      .set(CURLOPT_XFERINFOFUNCTION, &on_wait)
      .set(CURLOPT_XFERINFODATA, &transfer)
      .set(CURLOPT_NOPROGRESS, 0L);
  if (!request.ca_file.empty()) {
    // The given authority alone, without the system's certificate folder beside it.
    options.set(CURLOPT_CAINFO, request.ca_file.c_str()).set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }
  if (!options.ok()) return fail(Code::network);

  const CURLcode code = curl_easy_perform(handle.get());
  if (transfer.failure) return fail(*transfer.failure);
  long status = 0;
  curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
  if (code != CURLE_OK || status != 200 || !transfer.started) return fail(Code::network);
  return std::move(transfer.body);
}

}  // namespace nimbrel::desktop_updates
