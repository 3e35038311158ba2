/*
 * Fixes which addresses checkExternalLink accepts and which of two texts a refused one gets. The
 * http, https and mailto schemes pass in any letter case. An address with another well-formed
 * scheme gets linkSchemeRefusedText; one with no usable scheme, a forbidden character, a broken
 * escape, a bad host or too many bytes gets linkMalformedText.
 */
#include "app/link_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace folvento {
namespace {

TEST(LinkRules, web_and_mail_addresses_are_accepted) {
    const char* accepted[] = {
        "https://ejemplo.org/a?b=1",
        "http://ejemplo.org",
        "HTTPS://Ejemplo.org/",                        // the scheme in any letter case
        "hTtP://ejemplo.org:8080/ruta#parte",
        "https://usuario@ejemplo.org/",
        "http://[2001:db8::1]:80/",                    // an IPv6 host
        "https://ejemplo.org/a%20b?q=%C3%B1&r=(1)*2",  // escapes and sub-delimiters
        "mailto:ana@ejemplo.org",
        "MAILTO:ana@ejemplo.org?subject=Hola%20Ana",
    };
    for (const char* address : accepted) EXPECT_TRUE(checkExternalLink(address).has_value()) << address;
    // The prefix is 20 bytes long, so the address is exactly maxLinkBytes and the limit is
    // inclusive. The malformed list has the same address with one more letter.
    EXPECT_TRUE(checkExternalLink("https://ejemplo.org/" + std::string(maxLinkBytes - 20, 'a')).has_value());
}

TEST(LinkRules, other_schemes_are_refused_by_name) {
    // The scheme is compared as a whole, up to the colon. "C:/Windows" therefore counts as having
    // the scheme C, and "https+x" is a scheme of its own, since a plus sign is legal there, not
    // https with something after it.
    const char* refused[] = {
        "javascript:alert(1)",
        "JavaScript:alert(1)",
        "file:///etc/passwd",
        "data:text/html,hola",
        "ftp://ejemplo.org/",
        "blob:http://127.0.0.1/x",
        "vbscript:msgbox",
        "folvento:abrir",  // a custom handler's scheme
        "C:/Windows/notepad.exe",
        "https+x://ejemplo.org/",
    };
    for (const char* address : refused) {
        const Status outcome = checkExternalLink(address);
        ASSERT_FALSE(outcome.has_value()) << address;
        EXPECT_EQ(outcome.error().text(), linkSchemeRefusedText) << address;
    }
}

TEST(LinkRules, malformed_addresses_are_refused) {
    // These are std::string rather than const char* because one entry contains a NUL. Its length
    // of 23 is the 20-byte prefix plus "a", the NUL and "b"; without it the text would end at "a"
    // and be a valid address.
    const std::string refused[] = {
        "",
        "/relativa/a.html",
        "ejemplo.org/a",
        "//ejemplo.org/a",           // no scheme of its own
        ":https://ejemplo.org",
        " https://ejemplo.org",      // a space a browser would trim
        "https://ejemplo.org/a b",
        "https://ejemplo.org/\t",
        "https://ejemplo.org/a\nb",
        "https://ejemplo.org/a\rb",
        std::string("https://ejemplo.org/a\0b", 23),
        "https://ejemplo.org/\x7f",
        "https://ejemplo.org/\"x\"",
        "https://ejemplo.org/<x>",
        "https://ejemplo.org/a\\b",
        "https://ejemplo.org/ñ",     // non-ASCII text unescaped
        "https://ejemplo.org/%",     // an escape cut short
        "https://ejemplo.org/%zz",
        "java\nscript:alert(1)",     // a browser would drop the newline
        "http:",
        "http:ejemplo.org",          // no "//": no host part
        "https://",
        "https:///ruta",
        "https://?q=1",
        "https://usuario@/ruta",
        "https://:80/",
        "https://ejemplo.org:ochenta/",
        "http://[]/",
        "http://[2001:db8::1/",
        "mailto:",
        "https://ejemplo.org/" + std::string(maxLinkBytes - 19, 'a'),  // one byte over
    };
    for (const std::string& address : refused) {
        const Status outcome = checkExternalLink(address);
        // Stops at a wrongly accepted address, because the next line reads the error, which a
        // successful outcome does not have.
        ASSERT_FALSE(outcome.has_value()) << address;
        EXPECT_EQ(outcome.error().text(), linkMalformedText) << address;
    }
}

}  // namespace
}  // namespace folvento
