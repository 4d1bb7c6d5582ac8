/*
 * Derives and checks role password keys with PBKDF2-HMAC-SHA-256. make draws a random salt and
 * calls derive, and verify runs derive again with the record's own salt and count. Both rely on
 * derive always giving the same lower-case hex text for the same inputs.
 */
#include "server/PasswordHash.h"

#include <QByteArray>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace zavra::server {

std::string PasswordHash::derive(const std::string& password, const std::string& saltHex, int iterations) {
    // The salt is stored as hex, so it is decoded to raw bytes before it enters the MAC. The
    // password is the HMAC key.
    const QByteArray salt = QByteArray::fromHex(QByteArray::fromStdString(saltHex));
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, QByteArray::fromStdString(password));
    // One block of PBKDF2 is enough: SHA-256 gives the 32 bytes we keep.
    mac.addData(salt);
    // Appending block index 1 as a big-endian 32-bit number gives the first round, U1 =
    // HMAC(password, salt || 00000001).
    mac.addData(QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    QByteArray t = u;
    // Each later round MACs the previous U and XORs it into T. With iterations 1, T is just U1.
    for (int i = 1; i < iterations; ++i) {
        // reset clears the data added so far but keeps the password key.
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int k = 0; k < t.size(); ++k)
            t[k] = static_cast<char>(t[k] ^ u[k]);
    }
    return t.toHex().toStdString();
}

PasswordHash::Record PasswordHash::make(const std::string& password, int iterations) {
    QByteArray salt(16, '\0');
    auto* rng = QRandomGenerator::system();
    for (auto& b : salt)
        b = static_cast<char>(rng->bounded(256));
    Record r;
    r.saltHex = salt.toHex().toStdString();
    r.iterations = iterations;
    r.hashHex = derive(password, r.saltHex, iterations);
    return r;
}

bool PasswordHash::verify(const std::string& password, const Record& record) {
    if (record.iterations < 1 || record.saltHex.empty())
        return false;
    const std::string computed = derive(password, record.saltHex, record.iterations);
    // derive always returns 64 lower-case hex characters, so a stored hash written in upper case
    // fails here or below.
    if (computed.size() != record.hashHex.size())
        return false;
    // Every differing bit is ORed in and the loop never stops early, so the time taken does not
    // depend on where the first mismatch is.
    unsigned char diff = 0;
    for (size_t i = 0; i < computed.size(); ++i)
        diff |= static_cast<unsigned char>(computed[i] ^ record.hashHex[i]);
    return diff == 0;
}

} // namespace zavra::server
