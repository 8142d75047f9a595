// The standard library's throw helpers, as the program links them.
//
// The containers and strings call these when an argument is out of range (a position past a
// string's end, a size past max_size). The library's own object that defines them throws the
// std::logic_error family, whose reference-counted message strings link the library's whole
// old string instantiation, std::random_device with it (about 36 KB of a program that is copied
// into every package). Defining the helpers here keeps that object out: each throws an
// exception whose what() is the library's text, and the types with no message are the
// library's own. Nothing in the program catches the logic_error family by type; a message box
// or the log shows what(), which reads the same.
#include <cstdarg>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <typeinfo>

namespace {

// What the library would have thrown, by its message.
class TLibraryError : public std::exception {
public:
    explicit TLibraryError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

[[noreturn]] void Throw(const char* message) { throw TLibraryError(message); }

}  // namespace

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_bad_exception() { throw bad_exception(); }
void __throw_logic_error(const char* message) { Throw(message); }
void __throw_domain_error(const char* message) { Throw(message); }
void __throw_invalid_argument(const char* message) { Throw(message); }
void __throw_length_error(const char* message) { Throw(message); }
void __throw_out_of_range(const char* message) { Throw(message); }
void __throw_runtime_error(const char* message) { Throw(message); }
void __throw_range_error(const char* message) { Throw(message); }
void __throw_overflow_error(const char* message) { Throw(message); }
void __throw_underflow_error(const char* message) { Throw(message); }

// The library's formats use %s, %zu (as %lu on this system's 64-bit size) and %%.
void __throw_out_of_range_fmt(const char* format, ...) {
    std::string message;
    va_list arguments;
    va_start(arguments, format);
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            message += *p;
            continue;
        }
        ++p;
        if (*p == 's') {
            message += va_arg(arguments, const char*);
        } else if (*p == 'z' && p[1] == 'u') {
            ++p;
            message += std::to_string(va_arg(arguments, size_t));
        } else if (*p == '%') {
            message += '%';
        } else {
            // Not a format the library writes: kept as it stands.
            message += '%';
            if (!*p) break;
            message += *p;
        }
    }
    va_end(arguments);
    throw TLibraryError(std::move(message));
}

}  // namespace std
