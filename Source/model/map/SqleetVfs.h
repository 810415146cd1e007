#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;

namespace model::sqleet
{
/** The page layout of encrypted map files: every page ends with a 16-byte nonce and a
    16-byte Poly1305 tag, and the file starts with a 16-byte salt in place of the SQLite
    header text. Files in this layout open in sqleet with the same key, and sqleet's open
    here. */
constexpr int pageSize = 4096;
constexpr int reservedBytes = 32;
constexpr int saltSize = 16;
constexpr int keyDerivationIterations = 12345;

using Salt = std::array<uint8_t, saltSize>;

/** What page 1 of a plain database starts with; an encrypted one holds its salt there. */
constexpr char sqliteHeader[saltSize] = "SQLite format 3";

/** Encrypts and decrypts whole pages under the master key derived from a password and a salt. */
class PageCipher
{
public:
    PageCipher (const std::string& password, const Salt&);
    ~PageCipher();

    PageCipher (const PageCipher&) = delete;
    PageCipher& operator= (const PageCipher&) = delete;

    const Salt& getSalt() const noexcept { return salt; }

    /** Encrypts a page of pageSize bytes in place, under a fresh random nonce. The last
        reservedBytes bytes of the page are overwritten. */
    bool encrypt (uint32_t pageNumber, uint8_t* page) const;

    /** Checks the tag, then decrypts in place. False for a page that was not written under
        this key or was changed since; its bytes are then unspecified. */
    bool decrypt (uint32_t pageNumber, uint8_t* page) const;

private:
    Salt salt;
    std::array<uint8_t, 32> masterKey {};
};

/** The name of the encrypting file system of SQLite, registered on the first call. Only a
    database opened under this name and given its key with applyKey is encrypted. */
const char* getVfsName();

/** Gives the main database of a connection opened under getVfsName() its key. Call it right
    after opening, before the first statement. Returns an SQLite result code. */
int applyKey (sqlite3* connection, const std::string& password);
} // namespace model::sqleet
