#pragma once

#include <QString>

#include <stdexcept>

// A failed call to the gateway. `errorClass` is the gateway's error class when the gateway answered (for
// example "SqlError" with HTTP 400), or one of the client's own classes below when it did not. The message
// never holds the credentials or the parameters of the request.
class DbError : public std::runtime_error {
public:
    DbError(QString errorClass, QString message, int httpStatus = 0)
        : std::runtime_error((errorClass + ": " + message).toStdString()),
          m_class(std::move(errorClass)),
          m_message(std::move(message)),
          m_status(httpStatus) {}

    const QString& errorClass() const { return m_class; }
    const QString& message() const { return m_message; }
    // 0 when no HTTP answer arrived (network failure, time-out, client-side refusal).
    int httpStatus() const { return m_status; }

    // Client-side classes.
    static constexpr const char* NotConnected = "ENotConnected";    // no open connection
    static constexpr const char* Busy = "EBusy";                    // a call is already running (re-entry)
    static constexpr const char* Network = "ENetwork";              // the HTTP exchange failed
    static constexpr const char* Timeout = "ETimeout";              // no answer within the time limit
    static constexpr const char* Protocol = "EProtocol";            // the answer could not be read
    static constexpr const char* NoField = "ENoField";              // a field name the result does not have
    static constexpr const char* State = "EState";                  // dataset in the wrong state for the call
    static constexpr const char* RecordChanged = "ERecordChanged";  // write-back touched no row
    static constexpr const char* NoIdentity = "ENoIdentity";        // an insert gave no key back
    static constexpr const char* LookupFailed = "ELookupFailed";    // a checked lookup found no usable value

private:
    QString m_class;
    QString m_message;
    int m_status;
};
