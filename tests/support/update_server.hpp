#pragma once
// Runs tests/support/update_server.mjs (a loopback HTTPS server) as a child process with a
// throw-away certificate authority of its own. The routes are those the script documents.
#include <sys/types.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fakes/temp_dir.hpp"

namespace nimbrel::testing {

class UpdateServer {
 public:
  explicit UpdateServer(const nlohmann::json& routes);
  ~UpdateServer();
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  // False when the server could not be started (its error went to standard error).
  bool running() const { return port_ != 0; }
  // "https://127.0.0.1:<port>" followed by the path.
  std::string url(std::string_view path) const;
  // The authority that signed the server's certificate.
  std::string ca_file() const;
  // Where the routes file lies: relative "bodyFile" paths start here.
  const std::filesystem::path& folder() const { return folder_.path(); }

  // Waits for a request for the path that no earlier call has waited for; false after a minute
  // without one.
  bool wait_for_request(std::string_view path);
  // "GET /path" for every request received so far, oldest first.
  std::vector<std::string> requests() const;

 private:
  void read_output();

  TempDir folder_;
  pid_t pid_ = -1;
  int input_ = -1;   // the server's standard input: closing it ends the server
  int output_ = -1;  // the server's standard output
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> requests_;
  std::map<std::string, std::size_t, std::less<>> waited_;  // per path, the requests already waited for
  std::thread reader_;
};

}  // namespace nimbrel::testing
