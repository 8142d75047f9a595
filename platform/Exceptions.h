// Exception hierarchy of the class library the program stands on. Every failure is an
// exception derived from Exception; ClassName() names the concrete class for error reports.
#pragma once
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    // Out of line (Exceptions.cpp): the program throws from a hundred places, and a message
    // built inline at each of them cost it about 100 bytes a place.
    explicit Exception(const char* message);
    explicit Exception(std::string message);
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }
    virtual const char* ClassName() const noexcept { return "Exception"; }

private:
    std::string message_;
};

#define TS_DECLARE_EXCEPTION(Name, Base)                                      \
    class Name : public Base {                                                \
    public:                                                                   \
        using Base::Base;                                                     \
        const char* ClassName() const noexcept override { return #Name; }     \
    }

TS_DECLARE_EXCEPTION(EStreamError, Exception);
TS_DECLARE_EXCEPTION(EFileStreamError, EStreamError);
TS_DECLARE_EXCEPTION(EFOpenError, EFileStreamError);
TS_DECLARE_EXCEPTION(EFCreateError, EFileStreamError);
TS_DECLARE_EXCEPTION(EReadError, EStreamError);
TS_DECLARE_EXCEPTION(EWriteError, EStreamError);
TS_DECLARE_EXCEPTION(EInOutError, Exception);
TS_DECLARE_EXCEPTION(EListError, Exception);
TS_DECLARE_EXCEPTION(EConvertError, Exception);
