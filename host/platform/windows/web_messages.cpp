#include "platform/windows/web_messages.h"

#include "core/json_text.h"

namespace folvento::platform::windows {

namespace {

// Reads one JSON value of a web message: WebView2 writes the page's message
// as JSON, so only well-formed text arrives, but a page chooses its shape.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    bool atEnd() {
        skipSpace();
        return position_ == text_.size();
    }
    bool take(char c) {
        skipSpace();
        if (position_ < text_.size() && text_[position_] == c) {
            ++position_;
            return true;
        }
        return false;
    }
    bool peek(char c) {
        skipSpace();
        return position_ < text_.size() && text_[position_] == c;
    }
    // The text of a string literal, or none (the reader then stops).
    std::optional<std::string> string() {
        const auto literal = stringLiteral();
        return literal ? jsonStringText(*literal) : std::nullopt;
    }
    std::optional<std::string_view> number() {
        skipSpace();
        const std::size_t start = position_;
        while (position_ < text_.size() && std::string_view("+-.0123456789eE").find(text_[position_]) != std::string_view::npos)
            ++position_;
        if (position_ == start) return std::nullopt;
        return text_.substr(start, position_ - start);
    }
    // Skips any value; false when the text is not one.
    bool skipValue(int depth = 0) {
        if (depth > 64) return false;
        skipSpace();
        if (position_ >= text_.size()) return false;
        const char c = text_[position_];
        if (c == '"') return stringLiteral().has_value();
        if (c == '[' || c == '{') {
            const char close = c == '[' ? ']' : '}';
            ++position_;
            if (take(close)) return true;
            do {
                if (close == '}' && !(stringLiteral() && take(':'))) return false;
                if (!skipValue(depth + 1)) return false;
            } while (take(','));
            return take(close);
        }
        for (std::string_view word : {"true", "false", "null"}) {
            if (text_.substr(position_).starts_with(word)) {
                position_ += word.size();
                return true;
            }
        }
        return number().has_value();
    }

private:
    void skipSpace() {
        while (position_ < text_.size() && std::string_view(" \t\r\n").find(text_[position_]) != std::string_view::npos)
            ++position_;
    }
    std::optional<std::string_view> stringLiteral() {
        skipSpace();
        if (position_ >= text_.size() || text_[position_] != '"') return std::nullopt;
        const std::size_t start = position_++;
        while (position_ < text_.size() && text_[position_] != '"') position_ += text_[position_] == '\\' ? 2 : 1;
        if (position_ >= text_.size()) return std::nullopt;
        ++position_;
        return text_.substr(start, position_ - start);
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

bool isCallNumber(std::string_view digits) {
    if (digits.empty() || digits.size() > 15) return false;
    return digits.find_first_not_of("0123456789") == std::string_view::npos;
}

// The page's "args": a list of at most maxPageArguments values, each read as
// its text when it is a string.
std::optional<PageArguments> readArguments(JsonReader& reader) {
    if (!reader.peek('[')) return reader.skipValue() ? std::optional<PageArguments>(PageArguments{}) : std::nullopt;
    reader.take('[');
    std::vector<std::optional<std::string>> arguments;
    bool tooMany = false;
    if (!reader.take(']')) {
        do {
            if (arguments.size() == maxPageArguments) tooMany = true;
            if (reader.peek('"')) {
                auto text = reader.string();
                if (!text) return std::nullopt;
                if (!tooMany) arguments.push_back(std::move(text));
            } else {
                if (!reader.skipValue()) return std::nullopt;
                if (!tooMany) arguments.emplace_back();
            }
        } while (reader.take(','));
        if (!reader.take(']')) return std::nullopt;
    }
    if (tooMany) return PageArguments{};
    return PageArguments{std::move(arguments)};
}

}  // namespace

std::string bridgeScript(const std::vector<std::string>& names) {
    const std::string list = jsonStringList(names);
    // The channel is taken now, before any page script can replace
    // window.chrome.webview; the pages expect the host's text itself.
    return R"JS((() => {
  "use strict";
  const channel = window.chrome && window.chrome.webview;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const waiting = new Map();
  let last = 0;
  channel.addEventListener("message", (event) => {
    const answer = event.data;
    if (!answer || typeof answer !== "object" || !waiting.has(answer.folventoReply)) return;
    const settle = waiting.get(answer.folventoReply);
    waiting.delete(answer.folventoReply);
    settle(answer);
  });
  for (const name of [)JS" + list + R"JS(]) {
    const hostFunction = (...args) => new Promise((resolve, reject) => {
      const id = ++last;
      waiting.set(id, (answer) => (typeof answer.error === "string" ? reject(answer.error) : resolve(null)));
      try {
        post({ folventoCall: id, name, args });
      } catch (error) {
        waiting.delete(id);
        reject((error && typeof error.message === "string") ? error.message : String(error));
      }
    });
    Object.defineProperty(window, name, { value: hostFunction, writable: false, configurable: false });
  }
})();
)JS";
}

std::optional<PageCall> readPageCall(std::string_view json) {
    JsonReader reader(json);
    if (!reader.take('{')) return std::nullopt;
    std::optional<std::string> id;
    std::optional<std::string> name;
    std::optional<PageArguments> arguments;
    if (!reader.take('}')) {
        do {
            const auto key = reader.string();
            if (!key || !reader.take(':')) return std::nullopt;
            if (*key == "folventoCall") {
                const auto digits = reader.number();
                if (!digits || !isCallNumber(*digits)) return std::nullopt;
                id = std::string(*digits);
            } else if (*key == "name") {
                name = reader.string();
                if (!name) return std::nullopt;
            } else if (*key == "args") {
                arguments = readArguments(reader);
                if (!arguments) return std::nullopt;
            } else if (!reader.skipValue()) {
                return std::nullopt;
            }
        } while (reader.take(','));
        if (!reader.take('}')) return std::nullopt;
    }
    if (!reader.atEnd() || !id || !name) return std::nullopt;
    // A call without a list is answered, as a call with the wrong arguments.
    return PageCall{*id, *name, arguments.value_or(PageArguments{})};
}

std::string replyJson(const std::string& id, const std::optional<std::string>& failureText) {
    std::string reply = "{\"folventoReply\":" + id;
    if (failureText) reply += ",\"error\":" + jsonString(*failureText);
    return reply + "}";
}

std::string fileDropScript() {
    return R"JS((() => {
  "use strict";
  const channel = window.chrome && window.chrome.webview;
  if (window !== window.top || !channel || typeof channel.postMessageWithAdditionalObjects !== "function") return;
  const post = channel.postMessageWithAdditionalObjects.bind(channel);
  const bringsFiles = (event) => event.dataTransfer != null && Array.from(event.dataTransfer.types).includes("Files");
  // Capturing on the window itself runs before any listener of the page.
  window.addEventListener("dragover", (event) => {
    if (!bringsFiles(event)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    event.dataTransfer.dropEffect = "copy";
  }, true);
  window.addEventListener("drop", (event) => {
    if (!bringsFiles(event)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    const files = event.dataTransfer.files;
    if (files.length > 0) post("folventoDrop", Array.from(files));
  }, true);
})();
)JS";
}

std::string leaveProbeScript() {
    return R"JS((() => {
  const probe = new Event("beforeunload", { cancelable: true });
  return !window.dispatchEvent(probe);
})();
)JS";
}

std::string afterParsing(const std::string& script) {
    return "if (window === window.top) {\n"
           "  const folventoRun = () => { " + script + "\n  };\n"
           "  if (document.readyState === \"loading\") document.addEventListener(\"DOMContentLoaded\", folventoRun, { once: true });\n"
           "  else folventoRun();\n"
           "}\n";
}

}  // namespace folvento::platform::windows
