#include "SqleetVfs.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>

// The cipher of one page; the file system that applies it to SQLite's files is in SqleetVfs.cpp.
namespace model::sqleet
{
namespace
{
    constexpr int encryptedBytes = pageSize - reservedBytes;
    constexpr int nonceSize = 16;
    constexpr int tagSize = 16;

    uint32_t readLittleEndian32 (const uint8_t* bytes)
    {
        return uint32_t (bytes[0]) | (uint32_t (bytes[1]) << 8) | (uint32_t (bytes[2]) << 16) | (uint32_t (bytes[3]) << 24);
    }

    /** Contexts kept per thread: making them for every page costs as much as the cipher. */
    struct ThreadContexts
    {
        ThreadContexts()
            : cipher (EVP_CIPHER_CTX_new()),
              mac (getPoly1305() != nullptr ? EVP_MAC_CTX_new (getPoly1305()) : nullptr)
        {
            if (cipher != nullptr && EVP_EncryptInit_ex (cipher, EVP_chacha20(), nullptr, nullptr, nullptr) != 1)
            {
                EVP_CIPHER_CTX_free (cipher);
                cipher = nullptr;
            }
        }

        ~ThreadContexts()
        {
            EVP_CIPHER_CTX_free (cipher);
            EVP_MAC_CTX_free (mac);
        }

        static EVP_MAC* getPoly1305()
        {
            static EVP_MAC* const poly1305 = EVP_MAC_fetch (nullptr, "POLY1305", nullptr);
            return poly1305;
        }

        static ThreadContexts& get()
        {
            thread_local ThreadContexts contexts;
            return contexts;
        }

        EVP_CIPHER_CTX* cipher;
        EVP_MAC_CTX* mac;
    };

    /** ChaCha20 with a 32-bit block counter that wraps to zero, as sqleet's own does;
        OpenSSL would carry into the nonce instead, so the run is split at the wrap. */
    bool chacha20Xor (const uint8_t* key, const uint8_t* nonce, uint32_t counter, uint8_t* data, size_t size)
    {
        auto* const cipher = ThreadContexts::get().cipher;

        if (cipher == nullptr)
            return false;

        while (size > 0)
        {
            const uint64_t blocksToWrap = (uint64_t (1) << 32) - counter;
            const size_t runSize = size_t (std::min<uint64_t> (size, blocksToWrap * 64));

            uint8_t iv[16];
            iv[0] = uint8_t (counter);
            iv[1] = uint8_t (counter >> 8);
            iv[2] = uint8_t (counter >> 16);
            iv[3] = uint8_t (counter >> 24);
            std::memcpy (iv + 4, nonce, 12);

            int written = 0;

            if (EVP_EncryptInit_ex (cipher, nullptr, nullptr, key, iv) != 1
                || EVP_EncryptUpdate (cipher, data, &written, data, int (runSize)) != 1)
                return false;

            data += runSize;
            size -= runSize;
            counter = 0;
        }

        return true;
    }

    bool poly1305 (const uint8_t* key, const uint8_t* data, size_t size, uint8_t* tag)
    {
        auto* const mac = ThreadContexts::get().mac;
        size_t tagLength = 0;
        return mac != nullptr
            && EVP_MAC_init (mac, key, 32, nullptr) == 1
            && EVP_MAC_update (mac, data, size) == 1
            && EVP_MAC_final (mac, tag, &tagLength, tagSize) == 1
            && tagLength == tagSize;
    }

    /** The one-time Poly1305 key and the data key of one page write. */
    struct PageKeys
    {
        ~PageKeys() { OPENSSL_cleanse (bytes, sizeof (bytes)); }
        uint8_t bytes[64] {};
        const uint8_t* oneTimeKey() const { return bytes; }
        const uint8_t* dataKey() const { return bytes + 32; }
    };

    uint32_t pageCounter (uint32_t pageNumber, const uint8_t* nonce)
    {
        return readLittleEndian32 (nonce + 12) ^ pageNumber;
    }

    bool derivePageKeys (const uint8_t* masterKey, const uint8_t* nonce, uint32_t counter, PageKeys& keys)
    {
        return chacha20Xor (masterKey, nonce, counter, keys.bytes, sizeof (keys.bytes));
    }
} // namespace

//==============================================================================
PageCipher::PageCipher (const std::string& password, const Salt& saltToUse) : salt (saltToUse)
{
    PKCS5_PBKDF2_HMAC (password.data(), int (password.size()), salt.data(), int (salt.size()),
                       keyDerivationIterations, EVP_sha256(), int (masterKey.size()), masterKey.data());
}

PageCipher::~PageCipher()
{
    OPENSSL_cleanse (masterKey.data(), masterKey.size());
}

bool PageCipher::encrypt (uint32_t pageNumber, uint8_t* page) const
{
    uint8_t* const nonce = page + encryptedBytes;

    if (RAND_bytes (nonce, nonceSize) != 1)
        return false;

    const auto counter = pageCounter (pageNumber, nonce);
    PageKeys keys;

    if (! derivePageKeys (masterKey.data(), nonce, counter, keys)
        || ! chacha20Xor (keys.dataKey(), nonce, counter + 1, page, encryptedBytes))
        return false;

    if (pageNumber == 1)
        std::memcpy (page, salt.data(), saltSize);

    return poly1305 (keys.oneTimeKey(), page, encryptedBytes + nonceSize, nonce + nonceSize);
}

bool PageCipher::decrypt (uint32_t pageNumber, uint8_t* page) const
{
    const uint8_t* const nonce = page + encryptedBytes;
    const auto counter = pageCounter (pageNumber, nonce);
    PageKeys keys;
    uint8_t tag[tagSize];

    if (! derivePageKeys (masterKey.data(), nonce, counter, keys)
        || ! poly1305 (keys.oneTimeKey(), page, encryptedBytes + nonceSize, tag)
        || CRYPTO_memcmp (tag, nonce + nonceSize, tagSize) != 0)
        return false;

    if (! chacha20Xor (keys.dataKey(), nonce, counter + 1, page, encryptedBytes))
        return false;

    if (pageNumber == 1)
        std::memcpy (page, sqliteHeader, saltSize);

    return true;
}
} // namespace model::sqleet
