/*
 * Picks the interface language and carries it into the C locale, the environment and gettext. Both
 * entry points, initLocale() and setLanguageLocale(), go through applyLanguage(), which sets all
 * categories at once. setLanguageLocale() then adjusts numbers and times and binds the catalogue,
 * so its steps depend on their order.
 */
#include "qndLocale.h"

#include "qndFolders.h"
#include "qndLanguage.h"
#include "qndPlatform.h"
#include "qndPrefs.h"
#include "qndRoot.h"

#include <FL/fl_utf8.h>

#include <libintl.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace qnd
{
    namespace
    {
        const char* const kFallbackLocale = "en_US.UTF-8";

        // Cuts an identifier the way a 64-byte conversion buffer would.
        const size_t kMaxIdentifier = 63;

        // A non-empty LANGUAGE_CODE overrides every other choice; null when
        // there is none.
        const char* languageCode()
        {
            const char* code = fl_getenv("LANGUAGE_CODE");
            return code && *code ? code : nullptr;
        }

        void applyLanguage(const std::string& language)
        {
            ::setenv("LANGUAGE", language.c_str(), 1);
            // The environment's locale goes in first, so that a category which refuses the
            // language's name in the next call has the user's own locale to keep.
            platform::setLocale(LC_ALL, "");
            platform::setLocale(LC_ALL, language.c_str());
            const std::string messages = platform::exportedLocale(LC_MESSAGES, language);
            ::setenv("LC_MESSAGES", messages.c_str(), 1);
        }
    }

    std::string getDefaultLocale()
    {
        const std::string identifier = platform::currentLocaleIdentifier();
        // An identifier of 64 bytes or more is not shortened but replaced as a whole by the
        // fallback.
        if (identifier.empty() || identifier.size() > kMaxIdentifier)
        {
            return kFallbackLocale;
        }
        return identifier + ".UTF-8";
    }

    std::string numericLocale(const std::string& language)
    {
        if (language == "C")
        {
            return "C";
        }
        // "zh-CN.UTF-8" gives "zh" and so "C", while "de.UTF-8" gives "de", which is not listed,
        // and comes back whole.
        const std::string prefix = language.substr(0, 2);
        for (const char* c : {"ar", "en", "hi", "ja", "ko", "zh"})
        {
            if (prefix == c)
            {
                return "C";
            }
        }
        return language;
    }

    void initLocale(const char*& locale)
    {
        if (const char* code = languageCode())
        {
            locale = code;
        }
        applyLanguage(locale);
    }

    std::string setLanguageLocale()
    {
        ::setenv("LC_CTYPE", platform::kUtf8CharacterType, 1);

        std::string language = getDefaultLocale();

        const std::string preferred = readPreference(prefspath(), "ui", "language_code", 32);
        if (!preferred.empty())
        {
            language = preferred;
        }

        if (const char* code = languageCode())
        {
            language = code;
        }

        applyLanguage(language);

        // Must follow applyLanguage(), whose LC_ALL calls would overwrite these two categories.
        const std::string numbers = numericLocale(language);
        platform::setLocale(LC_NUMERIC, numbers.c_str());
        platform::setLocale(LC_TIME, numbers.c_str());

        const std::string catalogues = rootpath() + "/share/locale/";
        char domain[256];
        // The version is part of the domain, here "auxdesk-v1.8.6", so the catalogue files must be
        // renamed whenever kVersion changes.
        std::snprintf(domain, sizeof(domain), "auxdesk-v%s", kVersion);
        ::bindtextdomain(domain, catalogues.c_str());
        ::bind_textdomain_codeset(domain, "UTF-8");
        ::textdomain(domain);

        return std::string();
    }
}
