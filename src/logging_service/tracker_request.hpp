/*
 * Models every tracker request as one alternative of a twelve-way variant; expected names the
 * revision the page last saw and lease the token from its last unlocked answer, which the
 * operations compare with the stored ones.
 */
#pragma once
// One decoded tracker request. Passphrases are held in wiped memory, as is the page's document.
#include <string>
#include <variant>

#include "common/secure_memory.hpp"

namespace nimbrel::logging_service {

struct StatusRequest {};

struct EnrollRequest {
  std::string expected;
  common::SecureString secret;
  bool consent = false;
};

struct UnlockRequest {
  std::string expected;
  common::SecureString secret;
};

struct SaveRequest {
  std::string expected;
  std::string lease;
  common::SecretJson records;
};

struct DeleteRequest {
  std::string expected;
  std::string lease;
};

struct LockRequest {};

struct TouchRequest {
  std::string lease;
};

struct ChangeSecretRequest {
  std::string expected;
  std::string lease;
  common::SecureString old;
  common::SecureString secret;
};

// No lease: forget relies on the confirmation text and expected alone.
struct ForgetRequest {
  std::string expected;
  std::string confirmation;
};

struct ExportRequest {
  std::string expected;
  std::string lease;
  common::SecureString secret;
};

struct PreviewRestoreRequest {
  std::string expected;
  std::string lease;
  common::SecureString secret;
  std::string backup;
};

// token is the one returned in the preview answer, and it must come with the same expected
// revision.
struct RestoreRequest {
  std::string expected;
  std::string lease;
  std::string token;
};

using TrackerRequest =
    std::variant<StatusRequest, EnrollRequest, UnlockRequest, SaveRequest, DeleteRequest, LockRequest, TouchRequest,
                 ChangeSecretRequest, ForgetRequest, ExportRequest, PreviewRestoreRequest, RestoreRequest>;

}  // namespace nimbrel::logging_service
