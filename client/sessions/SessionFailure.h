#pragma once

#include <stdexcept>
#include <string>

#include <QString>

#include "common/ByteStream.h"

// A failure of a session, by its meaning. Sessions run on the worker thread
// and build no text for the user: the window chooses the text in the active
// language. what() is for the log only.
class SessionFailure : public std::runtime_error {
public:
    enum class Kind {
        Busy,           // the server closed or reset the connection before it answered: it serves another client
        HostNotFound,   // the host name cannot be resolved
        TimedOut,       // connecting or a transfer timed out
        Communication,  // any other failure of the connection or of the protocol
        BadPort,        // the target's port is not a whole number from 0 to 65535
        BadField,       // a number field of the window holds no whole number; subject: the field's caption id
        FileCreate,     // an output file cannot be created; subject: its path
        FileWrite,      // an output file cannot take the bytes; subject: its path
        FolderCreate,   // the destination folder cannot be created; subject: its path
        StepsRefused,   // the server cannot run the job's document steps; subject: its reason
        Unexpected,     // anything else
    };

    SessionFailure(Kind kind, const std::string& what, QString subject = {}, int systemError = 0);

    // The meaning of a failure of the stream; `answered` tells whether the
    // server had answered anything yet.
    static SessionFailure fromStream(const lq::ProtocolError& error, bool answered);

    Kind kind() const noexcept { return kind_; }
    const QString& subject() const noexcept { return subject_; }
    int systemError() const noexcept { return systemError_; }

private:
    Kind kind_;
    QString subject_;
    int systemError_;
};
