#pragma once
// A host operation's failure: the text the user is shown, unchanged on its way
// to the entry point.
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace folvento {

class [[nodiscard]] Failure {
public:
    // A fixed Spanish text of ours.
    static Failure withText(std::string text) { return Failure(std::move(text)); }
    // The system's own wording for an errno value, e.g. "x.pdf: No such file or directory".
    static Failure fromErrno(int errorNumber, std::string_view subject = {});

    const std::string& text() const { return text_; }
    bool operator==(const Failure&) const = default;

private:
    explicit Failure(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

template <class T>
using Result = std::expected<T, Failure>;
using Status = std::expected<void, Failure>;

inline std::unexpected<Failure> fail(Failure failure) { return std::unexpected(std::move(failure)); }
inline std::unexpected<Failure> fail(std::string text) { return std::unexpected(Failure::withText(std::move(text))); }

}  // namespace folvento

// Returns the failure of a Status/Result expression from the enclosing function.
#define FOLVENTO_TRY(expression)                                      \
    do {                                                              \
        auto folventoTryResult_ = (expression);                       \
        if (!folventoTryResult_) return std::unexpected(std::move(folventoTryResult_).error()); \
    } while (false)

// Declares `target` from a Result expression, or returns its failure.
#define FOLVENTO_ASSIGN_OR_RETURN(target, expression)                 \
    auto FOLVENTO_CONCAT_(folventoAssign_, __LINE__) = (expression);  \
    if (!FOLVENTO_CONCAT_(folventoAssign_, __LINE__))                 \
        return std::unexpected(std::move(FOLVENTO_CONCAT_(folventoAssign_, __LINE__)).error()); \
    target = std::move(*FOLVENTO_CONCAT_(folventoAssign_, __LINE__))

#define FOLVENTO_CONCAT_INNER_(a, b) a##b
#define FOLVENTO_CONCAT_(a, b) FOLVENTO_CONCAT_INNER_(a, b)
