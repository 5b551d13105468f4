/*
 * Checks which language qnd::setLanguageLocale and qnd::initLocale settle on, given LANGUAGE_CODE,
 * the stored preference and LANG, and what they leave behind in the process: the locale
 * categories, the exported variables and gettext's text domain. Environment, locale and text
 * domain belong to the whole process, so the fixture resets them before each test. A test first
 * sets its variables, then makes the call, then reads the outcome back through the small helpers.
 * Tests that need real locale data point LOCPATH at a private folder and skip when the locale is
 * not there.
 */
#include "EnvTestUtil.h"

#include <qndLocale.h>
#include <qndRoot.h>

#include <FL/Fl_Preferences.H>

#include <gtest/gtest.h>

#include <libintl.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using qnd_test::EnvGuard;
using qnd_test::EnvValue;
using qnd_test::TempFolder;

namespace
{
    // An unset variable comes back as "(unset)", which keeps it apart from one set to an empty
    // string and never hands std::string a null pointer.
    std::string env(const char* name)
    {
        const char* value = std::getenv(name);
        return value ? value : "(unset)";
    }

    // A null second argument makes setlocale report the current name without changing anything.
    std::string category(int c)
    {
        const char* name = std::setlocale(c, nullptr);
        return name ? name : "(null)";
    }

    // printf takes its decimal sign from LC_NUMERIC, so 1.5 gives "1,5" under es_ES.UTF-8 and
    // "1.5" under C. This shows the locale at work, not just its name.
    std::string formatted(double value)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%.1f", value);
        return text;
    }

    // Looks below the same folder that the tests export as LOCPATH. The LC_NUMERIC file of a
    // locale stands for all of it.
    bool havePrivateLocale(const std::string& name = "es_ES.UTF-8")
    {
        return std::filesystem::exists(std::string(QND_LOCPATH) + "/" + name + "/LC_NUMERIC");
    }

    // A fresh home, the catalogues of the fixture root, and nothing of the
    // caller's locale settings.
    class QndLanguageSetUp : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            for (const char* name : {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG", "LANGUAGE",
                                     "LANGUAGE_CODE", "LOCPATH"})
            {
                ::unsetenv(name);
            }
            ::setenv("HOME", home.path().c_str(), 1);
            ::setenv("TMP", home.path().c_str(), 1);
            ::setenv("QUINDLE_ROOT", QND_FIXTURE_ROOT, 1);
            qnd::set_root_path(0, nullptr);
            // The text domain is the process's: each case starts from the
            // C library's default, as in a process of its own.
            textdomain("messages");
            // Changing the variables does not touch the active locale; without this call the
            // categories chosen by an earlier test would still be in force.
            std::setlocale(LC_ALL, "C");
        }

        // Fl_Preferences saves its file when the root object is destroyed, so the entry is on disk
        // once this returns and has to be written before the locale call.
        void setPreference(const std::string& language)
        {
            Fl_Preferences prefs((home / ".lumbrin/").c_str(), "lumbrin", "quindle");
            Fl_Preferences ui(prefs, "ui");
            ui.set("language_code", language.c_str());
        }

        // Covers the variables that SetUp and the tests set or unset; a test that touches another
        // one has to add it here.
        EnvGuard guard{{"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LC_NUMERIC", "LANG", "LANGUAGE",
                        "LANGUAGE_CODE", "LOCPATH", "HOME", "TMP", "QUINDLE_ROOT"}};
        TempFolder home;
    };

    // In the three sources std::nullopt means absent and "" means present but empty. The last two
    // fields are the expected LANGUAGE and gettext result.
    struct Choice
    {
        const char* name;
        EnvValue preference;
        EnvValue languageCode;
        EnvValue lang;
        std::string language;
        std::string translation; // of "Language"
    };

    // GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
    // Choice; failures then show the row's name.
    void PrintTo(const Choice& c, std::ostream* os)
    {
        *os << c.name;
    }

    class QndLanguageChoice : public QndLanguageSetUp, public ::testing::WithParamInterface<Choice>
    {
    };
}

TEST_P(QndLanguageChoice, ChoosesAndTranslates)
{
    const Choice& c = GetParam();
    if (c.preference)
    {
        setPreference(*c.preference);
    }
    EnvGuard::set("LANGUAGE_CODE", c.languageCode);
    EnvGuard::set("LANG", c.lang);

    EXPECT_EQ(qnd::setLanguageLocale(), "");

    EXPECT_EQ(env("LANGUAGE"), c.language);
    EXPECT_STREQ(textdomain(nullptr), "auxdesk-v1.8.6");
    EXPECT_STREQ(gettext("Language"), c.translation.c_str());
    // Categories the C library rejects fall back to a UTF-8 locale, and the
    // exported values are ones that child processes accept.
    EXPECT_EQ(env("LC_CTYPE"), "C.UTF-8");
    // GNU gettext ignores LANGUAGE while the messages locale is plain "C", so the translation
    // depends on this too.
    EXPECT_NE(category(LC_MESSAGES), "C");
    EXPECT_EQ(env("LC_MESSAGES"), category(LC_MESSAGES));
}

// The rows fix the order: LANGUAGE_CODE, then the preference, then LANG, then en_US.UTF-8, with
// empty values passed over. The long preference has 8 + 40 = 48 characters and is cut to 8 + 23 =
// 31, yet still selects German.
INSTANTIATE_TEST_SUITE_P(
    Locale,
    QndLanguageChoice,
    ::testing::Values(
        Choice{"preference", "de.UTF-8", std::nullopt, "es_ES.UTF-8", "de.UTF-8", "Sprache"},
        Choice{"code over preference", "de.UTF-8", "es.UTF-8", std::nullopt, "es.UTF-8", "Idioma"},
        Choice{"empty code ignored", "de.UTF-8", "", std::nullopt, "de.UTF-8", "Sprache"},
        Choice{"system locale", std::nullopt, std::nullopt, "es_ES.UTF-8", "es_ES.UTF-8", "Idioma"},
        Choice{"empty preference", "", std::nullopt, "de_AT.UTF-8", "de_AT.UTF-8", "Sprache"},
        Choice{"fallback", std::nullopt, std::nullopt, std::nullopt, "en_US.UTF-8", "Language"},
        Choice{"no catalogue", std::nullopt, "fr.UTF-8", std::nullopt, "fr.UTF-8", "Language"},
        Choice{"long preference cut", std::string("de.UTF-8") + std::string(40, 'x'), std::nullopt,
               std::nullopt, "de.UTF-8" + std::string(23, 'x'), "Sprache"}),
    [](const ::testing::TestParamInfo<Choice>& info) {
        // GoogleTest accepts only letters, digits and underscores here, and names must be unique:
        // "empty preference" becomes "empty_preference", and rows differing only in punctuation
        // would collide.
        std::string name = info.param.name;
        for (char& ch : name)
        {
            if (!std::isalnum(static_cast<unsigned char>(ch)))
            {
                ch = '_';
            }
        }
        return name;
    });

TEST_F(QndLanguageSetUp, InstalledLocaleRulesNumbers)
{
    if (!havePrivateLocale())
    {
        GTEST_SKIP() << "no private es_ES.UTF-8 locale was built";
    }
    ::setenv("LOCPATH", QND_LOCPATH, 1);
    ::setenv("LANGUAGE_CODE", "es_ES.UTF-8", 1);
    qnd::setLanguageLocale();
    EXPECT_EQ(category(LC_MESSAGES), "es_ES.UTF-8");
    EXPECT_EQ(env("LC_MESSAGES"), "es_ES.UTF-8");
    EXPECT_EQ(category(LC_NUMERIC), "es_ES.UTF-8");
    EXPECT_EQ(category(LC_TIME), "es_ES.UTF-8");
    EXPECT_EQ(formatted(1.5), "1,5");
    EXPECT_STREQ(gettext("Language"), "Idioma");
}

TEST_F(QndLanguageSetUp, NumbersInCForSomeLanguages)
{
    struct Case
    {
        const char* code;
        const char* numbers;
    };
    // "C.UTF-8" where the C library rejects the language itself.
    const Case cases[] = {
        {"ja.UTF-8", "C"},
        {"en_GB.UTF-8", "C"},
        {"C", "C"},
        {"es.UTF-8", "C.UTF-8"},
    };
    // SetUp runs once for the whole table, so each row inherits the locale and exports of the row
    // before it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        ::setenv("LANGUAGE_CODE", c.code, 1);
        qnd::setLanguageLocale();
        EXPECT_EQ(category(LC_NUMERIC), c.numbers);
        EXPECT_EQ(category(LC_TIME), c.numbers);
        EXPECT_EQ(formatted(1.5), "1.5");
        EXPECT_EQ(env("LANGUAGE"), c.code);
    }
}

TEST_F(QndLanguageSetUp, InitLocale)
{
    if (!havePrivateLocale())
    {
        GTEST_SKIP() << "no private es_ES.UTF-8 locale was built";
    }
    ::setenv("LOCPATH", QND_LOCPATH, 1);
    const char* locale = "de.UTF-8";
    // The pointer is passed by reference: its value is the default, kept while LANGUAGE_CODE is
    // unset and replaced by the second call below.
    qnd::initLocale(locale);
    EXPECT_STREQ(locale, "de.UTF-8");
    EXPECT_EQ(env("LANGUAGE"), "de.UTF-8");
    EXPECT_EQ(env("LC_MESSAGES"), "C.UTF-8");

    ::setenv("LANGUAGE_CODE", "es_ES.UTF-8", 1);
    qnd::initLocale(locale);
    EXPECT_STREQ(locale, "es_ES.UTF-8");
    EXPECT_EQ(env("LANGUAGE"), "es_ES.UTF-8");
    EXPECT_EQ(category(LC_MESSAGES), "es_ES.UTF-8");
    EXPECT_EQ(env("LC_MESSAGES"), "es_ES.UTF-8");
    // No catalogue is bound.
    EXPECT_STRNE(textdomain(nullptr), "auxdesk-v1.8.6");
}

// A language code the C library refuses (most of the table's are no locale
// names) must not throw away a working locale of the user's: each category
// keeps what the environment gave it, and only the plain C locale gives way
// to UTF-8. The language still chooses the catalogue.
TEST_F(QndLanguageSetUp, RefusedLanguageKeepsTheUserLocale)
{
    if (!havePrivateLocale("de_DE.UTF-8"))
    {
        GTEST_SKIP() << "no private de_DE.UTF-8 locale was built";
    }
    struct Case
    {
        const char* name;
        EnvValue lang;
        EnvValue lcNumeric;
        const char* code;
        std::string others; // every category but LC_CTYPE, LC_NUMERIC and LC_TIME
        std::string numeric;
        std::string time;
        std::string number; // 1234.5 written with two decimals
        std::string translation;
    };
    const std::string de = "de_DE.UTF-8";
    const std::string utf8 = "C.UTF-8";
    // In the third row the German locale stays for most categories, but English puts numbers and
    // dates in C, hence "1234.50". In the fourth only LC_NUMERIC is German, so the rest move to
    // C.UTF-8.
    const Case cases[] = {
        {"German system, German language", de, std::nullopt, "de.UTF-8", de, de, de, "1234,50", "Sprache"},
        {"German system, Spanish language", de, std::nullopt, "es.UTF-8", de, de, de, "1234,50", "Idioma"},
        {"German system, English language", de, std::nullopt, "en.UTF-8", de, "C", "C", "1234.50", "Language"},
        {"German numbers only", std::nullopt, de, "es.UTF-8", utf8, de, utf8, "1234,50", "Idioma"},
        {"no system locale", std::nullopt, std::nullopt, "de.UTF-8", utf8, utf8, utf8, "1234.50", "Sprache"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ::setenv("LOCPATH", QND_LOCPATH, 1);
        EnvGuard::set("LANG", c.lang);
        EnvGuard::set("LC_NUMERIC", c.lcNumeric);
        // What an earlier case exported must not decide this one.
        for (const char* name : {"LC_MESSAGES", "LC_CTYPE", "LANGUAGE"})
        {
            ::unsetenv(name);
        }
        std::setlocale(LC_ALL, "C");
        ::setenv("LANGUAGE_CODE", c.code, 1);

        qnd::setLanguageLocale();

        // Expected in every row, even where LANG names a German UTF-8 locale.
        EXPECT_EQ(category(LC_CTYPE), "C.UTF-8");
        for (int other : {LC_COLLATE, LC_MONETARY, LC_MESSAGES, LC_PAPER, LC_MEASUREMENT})
        {
            EXPECT_EQ(category(other), c.others) << other;
        }
        EXPECT_EQ(category(LC_NUMERIC), c.numeric);
        EXPECT_EQ(category(LC_TIME), c.time);
        char text[32];
        // printf groups thousands only with the ' flag, so German gives "1234,50" and not
        // "1.234,50".
        std::snprintf(text, sizeof(text), "%.2f", 1234.5);
        EXPECT_EQ(std::string(text), c.number);
        EXPECT_EQ(env("LANGUAGE"), c.code);
        EXPECT_STREQ(gettext("Language"), c.translation.c_str());
        // Children get names they accept.
        EXPECT_EQ(env("LC_MESSAGES"), category(LC_MESSAGES));
    }
}
