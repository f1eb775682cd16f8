#pragma once

#include <string>

namespace cloudstandin {

// A salted, slow digest of a password as the app sends it (the "pass" form), in one text:
//   pbkdf2-sha256$ITERATIONS$SALT$DIGEST   (salt and digest in hexadecimal)
// What the stand-in writes to disk to check a later login, never the password itself. The
// dollar signs keep a digest apart from any pass form, which is Base64.
class PasswordDigest {
public:
    // A digest of the pass form under a new random salt.
    static std::string of(const std::string& passForm);
    // Whether the text is a digest of this kind (it may still not match).
    static bool isDigest(const std::string& text);
    // Whether the pass form is the one the digest was made of.
    static bool matches(const std::string& digest, const std::string& passForm);
};

}  // namespace cloudstandin
