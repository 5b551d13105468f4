// The enumeration readers (from_string, operator>>, from_json) on any text: a
// value is read exactly when the whole word is one of the labels, case
// ignored; otherwise the output is untouched. What is written reads back.

#include "FuzzCheck.h"

#include "tl/Error.h"
#include "tl/FileEnums.h"
#include "tl/String.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    // The position of the matching label doubles as the enumerator's value, so the callers rely on
    // labels listed in enumerator order from 0. The index is written only on a match.
    bool matchesLabel(const std::string& text, const std::vector<std::string>& labels, size_t& index)
    {
        for (size_t i = 0; i < labels.size(); ++i)
        {
            if (tl::string::compare(text, labels[i], tl::string::Compare::CaseInsensitive))
            {
                index = i;
                return true;
            }
        }
        return false;
    }

    template <typename E>
    void checkFromString(const std::string& text, const std::vector<std::string>& labels)
    {
        // Start from the last value so that "untouched" can be told apart.
        const E sentinel = static_cast<E>(labels.size() - 1);
        // If the text names the last label, the output looks the same whether it was written or
        // not; the check of the return value covers that case.
        E out = sentinel;
        size_t index = 0;
        const bool expected = matchesLabel(text, labels, index);
        FUZZ_CHECK_EQ(tl::file::from_string(text, out), expected);
        FUZZ_CHECK(expected ? out == static_cast<E>(index) : out == sentinel);
    }

    // Reads words until the text is used up, beside a plain word extractor.
    template <typename E>
    void checkStream(const std::string& text, const std::vector<std::string>& labels)
    {
        // Two streams walk the same text in step: one through the operator under test, the other
        // through plain word extraction, which tells what the operator should have met.
        std::istringstream is(text);
        std::istringstream words(text);
        // The bound keeps a long text of many short words from taking too long.
        for (int n = 0; n < 64; ++n)
        {
            std::string word;
            words >> word;
            E out = static_cast<E>(labels.size() - 1);
            const E before = out;
            size_t index = 0;
            const bool expected = matchesLabel(word, labels, index);
            bool read = false;
            try
            {
                is >> out;
                // Reached only if the operator did not throw. An exception other than ParseError
                // is not caught here and ends the run.
                read = true;
            }
            catch (const tl::error::ParseError& e)
            {
                FUZZ_CHECK_EQ(std::string(e.what()), std::string("Cannot parse value"));
            }
            FUZZ_CHECK_EQ(read, expected);
            FUZZ_CHECK(read ? out == static_cast<E>(index) : out == before);
            // At the end of the text the word is empty. The break comes after the checks, so
            // reading from a used-up stream is tested once as well.
            if (word.empty())
                break;
        }
    }

    template <typename E>
    void checkJson(const nlohmann::json& json, const std::vector<std::string>& labels)
    {
        E out = static_cast<E>(labels.size() - 1);
        const E before = out;
        try
        {
            tl::file::from_json(json, out);
            size_t index = 0;
            // The match also sets the index that the next checks use, which works because the
            // macro evaluates its condition exactly once.
            FUZZ_CHECK(json.is_string() && matchesLabel(json.get<std::string>(), labels, index));
            FUZZ_CHECK(out == static_cast<E>(index));
            nlohmann::json written;
            tl::file::to_json(written, out);
            // Writing gives the label's own spelling, whatever the letter case of the input was.
            FUZZ_CHECK_EQ(written.get<std::string>(), labels[index]);
        }
        catch (const tl::error::ParseError&)
        {
            // A ParseError is accepted only for a string that matches no label; any other JSON
            // type must give the library's type_error. A failed check aborts instead of throwing,
            // so these handlers never swallow one.
            size_t index = 0;
            FUZZ_CHECK(json.is_string() && !matchesLabel(json.get<std::string>(), labels, index));
            FUZZ_CHECK(out == before);
        }
        catch (const nlohmann::json::type_error&)
        {
            FUZZ_CHECK(!json.is_string());
            FUZZ_CHECK(out == before);
        }
    }

    // Every value written as text and as JSON reads back unchanged.
    template <typename E>
    void checkRoundTrip(const std::vector<E>& values)
    {
        for (const E v : values)
        {
            // The output starts at a value other than the one expected, so a reader that leaves it
            // untouched is caught. This needs at least two different values in the list.
            E back = v == values.front() ? values.back() : values.front();
            FUZZ_CHECK(tl::file::from_string(tl::file::to_string(v), back) && back == v);
        }
    }

    template <typename E>
    void checkStreamRoundTrip(const std::vector<E>& values)
    {
        for (const E v : values)
        {
            std::stringstream ss;
            ss << v;
            E back = v == values.front() ? values.back() : values.front();
            ss >> back;
            FUZZ_CHECK(back == v);
            nlohmann::json json;
            tl::file::to_json(json, v);
            // After the stream check the output already equals the value, so it is reset before
            // the JSON reader is tried.
            back = v == values.front() ? values.back() : values.front();
            tl::file::from_json(nlohmann::json::parse(json.dump()), back);
            FUZZ_CHECK(back == v);
        }
    }
}

// C linkage gives the function the plain name that libFuzzer looks for.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tl::file;
    const std::string text(reinterpret_cast<const char*>(data), size);

    checkFromString<Type>(text, getTypeLabels());
    checkFromString<ListSort>(text, getListSortLabels());
    checkFromString<DirListSort>(text, getDirListSortLabels());
    checkFromString<UserPath>(text, getUserPathLabels());

    checkStream<Type>(text, getTypeLabels());
    checkStream<ListSort>(text, getListSortLabels());

    // With exceptions turned off, a text that is not valid JSON comes back as a discarded value.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_discarded())
    {
        checkJson<Type>(json, getTypeLabels());
        checkJson<ListSort>(json, getListSortLabels());
    }
    // The text itself as a JSON string.
    checkJson<Type>(nlohmann::json(text), getTypeLabels());
    // Wrapping the text reaches the string branch for every input, including those that are no
    // JSON document.
    checkJson<ListSort>(nlohmann::json(text), getListSortLabels());

    // The round trips do not depend on the input, so a local static runs them once per process, on
    // the first call.
    static const bool once = [] {
        checkRoundTrip(getTypeEnums());
        checkRoundTrip(getListSortEnums());
        checkRoundTrip(getDirListSortEnums());
        checkRoundTrip(getUserPathEnums());
        checkStreamRoundTrip(getTypeEnums());
        checkStreamRoundTrip(getListSortEnums());
        return true;
    }();
    (void)once;
    return 0;
}
