// The runtime's stand-ins for the standard library's throw helpers (app/LibraryThrows.cpp):
// the same messages as the library's own, and the library's own types where they carry none.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

// Pairs a message with the call that must raise it; the call is stored, so it runs only when
// MessageOf invokes it.
struct ThrowCase {
    const char* what;
    std::function<void()> call;
};

// Catches by the std::exception base, so one helper serves length_error and out_of_range alike. A
// call that returns normally yields a text no case expects, so a missing throw shows up as a
// mismatch.
std::string MessageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(nothing thrown)";
}

}  // namespace

TEST(LibraryThrows, MessagesAreTheLibrarysOwn) {
    // Each index lies past the limit its message names: substr(5) on "abc" fails because 5 > 3.
    // The last case calls the formatter directly: %zu gives 100, %% a single percent sign, %s the
    // 7 and the final %zu the 1.
    const ThrowCase cases[] = {
        {"basic_string::substr: __pos (which is 5) > this->size() (which is 3)",
         [] { (void)std::string("abc").substr(5); }},
        {"basic_string::at: __n (which is 7) >= this->size() (which is 3)", [] { (void)std::string("abc").at(7); }},
        {"vector::_M_range_check: __n (which is 4) >= this->size() (which is 2)",
         [] { (void)std::vector<int>(2).at(4); }},
        {"basic_string::replace: __pos (which is 4) > this->size() (which is 3)",
         [] { std::string("abc").replace(4, 1, "x"); }},
        {"basic_string::compare: __pos (which is 4) > this->size() (which is 3)",
         [] { (void)std::string("abc").compare(4, 1, "x"); }},
        {"vector::reserve", [] { std::vector<int>().reserve(std::vector<int>().max_size() + 1); }},
        {"basic_string::_M_create", [] { std::string().reserve(std::string().max_size() + 1); }},
        {"100% of 7 and 1", [] { std::__throw_out_of_range_fmt("%zu%% of %s and %zu", size_t{100}, "7", size_t{1}); }},
    };
    for (const ThrowCase& c : cases) EXPECT_EQ(MessageOf(c.call), c.what);
}

// Only the exception type is checked here, not its text. The last line reaches its helper by
// calling an empty std::function.
TEST(LibraryThrows, TypesWithoutAMessageStayTheLibrarys) {
    EXPECT_THROW(std::__throw_bad_alloc(), std::bad_alloc);
    EXPECT_THROW(std::__throw_bad_array_new_length(), std::bad_array_new_length);
    EXPECT_THROW(std::__throw_bad_cast(), std::bad_cast);
    EXPECT_THROW(std::function<void()>()(), std::bad_function_call);
}
