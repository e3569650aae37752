/*
 * Builds and supports the embedded database from the SQL compiled into the library. createSchema
 * runs each schema script in order and then fills the calendar, all inside one savepoint, so a
 * failure in any script leaves nothing behind. runDataScript runs one seeding script chosen by
 * file name. passwordDigest turns the user code, the salt and the password into UTF-16LE bytes and
 * returns their MD5 as lowercase hex.
 */
#include "objects/Objects.h"

#include "Db.h"
#include "EmbeddedSql.h"
#include "Internal.h"
#include "tsql/SqliteBackend.h"

#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace objects {

namespace {

// The calendar covers every date the data uses: Solar years 1399 to 1430 (demo data made in
// any of those years keeps its dates covered).
constexpr int kFirstSolarYear = 1399;
constexpr int kLastSolarYear = 1430;

void fillCalendar(tsql::Connection& db) {
    db::Stmt ins(
        db,
        "INSERT INTO sh_Calendar (mdate, sdate, gdate, yy, mm, dd, mt, wd) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    long first = solar::daysFromCivil(solar::toGregorian({kFirstSolarYear, 1, 1}));
    // The range is half-open: it ends before 1431/01/01, so every day of 1430 is included.
    long last = solar::daysFromCivil(solar::toGregorian({kLastSolarYear + 1, 1, 1}));
    for (long day = first; day < last; ++day) {
        solar::Date g = solar::civilFromDays(day);
        solar::Date s = solar::toSolar(g);
        // wd: 0 = Saturday, the first day of the Persian week (1970-01-01 was a Thursday).
        int wd = static_cast<int>(((day + 5) % 7 + 7) % 7);
        // mdate is the canonical midnight text, sdate the Solar text and gdate the Gregorian date,
        // which calculateTax joins on.
        ins.bind(1, solar::isoMidnight(g)).bind(2, solar::solarText(s)).bind(3, solar::isoDate(g));
        ins.bind(4, s.y).bind(5, s.m).bind(6, s.d).bind(7, solar::monthName(s.m)).bind(8, wd);
        ins.run();
    }
}

// UTF-8 to UTF-16LE bytes; the password digest is defined over those.
std::string utf16le(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char c = utf8[i];
        std::uint32_t cp;
        int extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c >> 5) == 0x6) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c >> 4) == 0xE) {
            cp = c & 0x0F;
            extra = 2;
        } else {
            cp = c & 0x07;
            extra = 3;
        }
        // Stops when a sequence's continuation bytes would run past the end of the text. Only the
        // low six bits of each continuation byte are taken.
        if (i + extra >= utf8.size()) throw std::runtime_error("invalid UTF-8 text");
        for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += extra + 1;
        // Writes one UTF-16 unit low byte first, which makes the output little-endian.
        auto put = [&out](std::uint32_t u) {
            out.push_back(static_cast<char>(u & 0xFF));
            out.push_back(static_cast<char>(u >> 8));
        };
        // Above the BMP a surrogate pair is written. For example, U+1F600 becomes 0xF600 after the
        // subtraction, which gives 0xD83D and then 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

}  // namespace

namespace detail {

void runDataScript(sqlite3* handle, const char* name) {
    tsql::SqliteConnection db(handle);
    for (std::size_t i = 0; i < embedded::dataSqlCount; ++i)
        if (std::strcmp(embedded::dataSql[i].name, name) == 0) {
            try {
                db::exec(db, embedded::dataSql[i].text);
            } catch (const std::exception& e) {
                throw std::runtime_error(std::string(name) + ": " + e.what());
            }
            return;
        }
    throw std::logic_error(std::string("no embedded script ") + name);
}

}  // namespace detail

void createSchema(sqlite3* handle) {
    tsql::SqliteConnection db(handle);
    db::Savepoint sp(db, "create_schema");
    for (std::size_t i = 0; i < embedded::schemaSqlCount; ++i) {
        try {
            db::exec(db, embedded::schemaSql[i].text);
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string(embedded::schemaSql[i].name) + ": " + e.what());
        }
    }
    // This runs after the scripts because they create sh_Calendar. Being in the same savepoint,
    // the calendar rows are kept only when the whole schema succeeds.
    fillCalendar(db);
    sp.commit();
}

std::string passwordDigest(int userCode, const std::string& passwordUtf8) {
    std::string bytes = utf16le(std::to_string(userCode) + kPasswordSalt + passwordUtf8);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available");
    static const char hex[] = "0123456789abcdef";
    std::string out;
    // Each digest byte becomes two hex digits, high nibble first. MD5's 16 bytes therefore give 32
    // characters.
    for (unsigned int i = 0; i < len; ++i) {
        out.push_back(hex[md[i] >> 4]);
        out.push_back(hex[md[i] & 0xF]);
    }
    return out;
}

}  // namespace objects
