/*
 * Pins down the language table, the extraction of a text's first character, and the choice of
 * locales for numbers and for the default language. The tests are mostly tables of input and
 * expected output, with SCOPED_TRACE naming the failing row. The default-locale test changes the
 * process environment under a guard that restores it afterwards.
 */
#include "EnvTestUtil.h"

#include <qndLanguage.h>
#include <qndLocale.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qnd_test::EnvGuard;
using qnd_test::EnvValue;

TEST(QndLanguage, TableRowForRow)
{
    // Names and codes are separate lists matched by position, so a new language must go into the
    // same place in both.
    const std::vector<std::string> names = {
        "English", "Spanish", "German", "Hindi", "Chinese Simplified",
        "Portuguese", "French", "Russian", "Japanese"};
    const std::vector<std::string> codes = {
        "en.UTF-8", "es.UTF-8", "de.UTF-8", "hi_IN.UTF-8", "zh-CN.UTF-8",
        "pt.UTF-8", "fr.UTF-8", "ru.UTF-8", "ja.UTF-8"};
    EXPECT_EQ(qnd::getLanguages(), names);
    EXPECT_EQ(qnd::getLanguageCodes(), codes);
    EXPECT_STREQ(qnd::version(), "1.8.6");
}

TEST(QndLanguage, SelectCharacter)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool colon;
        std::string expected;
    };
    // The expected text is the first UTF-8 character, or a single byte where the sequence is
    // broken: "\xE4\xB8" announces three bytes but ends after two, giving "\xE4". Literals such as
    // "\x80" "abc" are split because a hex escape would otherwise take in a, b and c as further
    // digits.
    const Case cases[] = {
        {"empty", "", false, ""},
        {"empty with colon", "", true, ""},
        {"ASCII", "English", false, "E"},
        {"ASCII with colon", "English", true, "E:"},
        {"two bytes", "\xC3\x89tat", false, "\xC3\x89"},
        {"two bytes with colon", "\xC3\x89tat", true, "\xC3\x89:"},
        {"three bytes", "\xE4\xB8\xAD\xE6\x96\x87", true, "\xE4\xB8\xAD:"},
        {"four bytes", "\xF0\x9F\x98\x80!", false, "\xF0\x9F\x98\x80"},
        {"stray continuation byte", "\x80" "abc", false, "\x80"},
        {"stray continuation byte with colon", "\x80" "abc", true, "\x80:"},
        {"cut sequence at the end", "\xE4\xB8", false, "\xE4"},
        {"lead byte before ASCII", "\xC3" "A", true, "\xC3:"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Copied into a string at once, since the next call reuses the buffer.
        EXPECT_EQ(std::string(select_character(c.text.c_str(), c.colon)), c.expected);
    }
}

TEST(QndLanguage, SelectCharacterOverwritesItsBuffer)
{
    const char* first = select_character("\xF0\x9F\x98\x80", true);
    const char* second = select_character("a", false);
    // Compares the pointers, not the texts: both calls must return the same buffer.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(second, "a");
}

TEST(QndLocale, NumbersAndTimes)
{
    struct Case
    {
        std::string language;
        std::string expected;
    };
    // The listed English, Arabic, Hindi, Japanese, Korean and Chinese values give "C", and the
    // others come back unchanged. "e" is too short to match "en", and "EN" shows that case counts.
    const Case cases[] = {
        {"C", "C"},
        {"en_GB.UTF-8", "C"},
        {"english", "C"},
        {"ar_EG.UTF-8", "C"},
        {"hi_IN.UTF-8", "C"},
        {"ja.UTF-8", "C"},
        {"ko", "C"},
        {"zh-CN.UTF-8", "C"},
        {"es_ES.UTF-8", "es_ES.UTF-8"},
        {"de.UTF-8", "de.UTF-8"},
        {"e", "e"},
        {"C.UTF-8", "C.UTF-8"},
        {"EN", "EN"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(qnd::numericLocale(c.language), c.expected);
    }
}

TEST(QndLocale, DefaultFromTheEnvironment)
{
    struct Case
    {
        const char* name;
        EnvValue all;
        EnvValue messages;
        EnvValue lang;
        std::string expected;
    };
    // The limit applies to the identifier before ".UTF-8" is added: 63 characters are kept, while
    // 64 give the en_US.UTF-8 default.
    const std::string longest(63, 'x');
    const std::string tooLong(64, 'x');
    // The first non-empty variable decides, in the order LC_ALL, LC_MESSAGES, LANG. A "C" found
    // there ends the search, so LC_ALL=C with LANG=es_ES gives en_US.UTF-8, not Spanish.
    const Case cases[] = {
        {"LANG", std::nullopt, std::nullopt, "es_ES.UTF-8", "es_ES.UTF-8"},
        {"codeset replaced", std::nullopt, std::nullopt, "fr_FR.ISO-8859-1", "fr_FR.UTF-8"},
        {"modifier dropped", std::nullopt, std::nullopt, "de_DE@euro", "de_DE.UTF-8"},
        {"codeset and modifier", std::nullopt, std::nullopt, "de_DE.UTF-8@euro", "de_DE.UTF-8"},
        {"LC_MESSAGES before LANG", std::nullopt, "pt_BR", "es_ES.UTF-8", "pt_BR.UTF-8"},
        {"LC_ALL first", "ja_JP.UTF-8", "pt_BR", "es_ES", "ja_JP.UTF-8"},
        {"empty values skipped", "", "", "ru_RU", "ru_RU.UTF-8"},
        {"C", std::nullopt, std::nullopt, "C", "en_US.UTF-8"},
        {"C.UTF-8", std::nullopt, std::nullopt, "C.UTF-8", "en_US.UTF-8"},
        {"POSIX", std::nullopt, std::nullopt, "POSIX", "en_US.UTF-8"},
        {"C hides LANG", "C", std::nullopt, "es_ES", "en_US.UTF-8"},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, "en_US.UTF-8"},
        {"longest identifier", std::nullopt, std::nullopt, longest, longest + ".UTF-8"},
        {"identifier too long", std::nullopt, std::nullopt, tooLong, "en_US.UTF-8"},
    };
    EnvGuard guard({"LC_ALL", "LC_MESSAGES", "LANG"});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All three are set or removed in each round, so nothing carries over from the previous
        // case or the caller's own environment.
        EnvGuard::set("LC_ALL", c.all);
        EnvGuard::set("LC_MESSAGES", c.messages);
        EnvGuard::set("LANG", c.lang);
        EXPECT_EQ(qnd::getDefaultLocale(), c.expected);
    }
}
