// The JSON readers of Path and PathOptions on any document: a Path read from
// JSON writes and reads back unchanged, a failed read of "path" or "options"
// leaves the target alone, and any text survives the trip through JSON.

#include "PathCheck.h"

#include "tl/Range.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace
{
    using tl::file::Path;
    using tl::file::PathOptions;

    void checkSame(const Path& a, const Path& b)
    {
        FUZZ_CHECK_EQ(a.get(), b.get());
        FUZZ_CHECK(a.getOptions() == b.getOptions());
        FUZZ_CHECK(a.getFrames() == b.getFrames());
        FUZZ_CHECK_EQ(a.getNumber(), b.getNumber());
    }

    // Through the text form, as a file would keep it.
    Path throughJson(const Path& path)
    {
        nlohmann::json json;
        to_json(json, path);
        FUZZ_CHECK(json.is_object() && 3 == json.size());
        FUZZ_CHECK(json.at("path").is_string() && json.at("options").is_object());
        FUZZ_CHECK(json.at("frames").is_null() == !path.getFrames().has_value());
        Path back("sentinel.0001.exr");
        from_json(nlohmann::json::parse(json.dump()), back);
        return back;
    }

    // Whether the document holds a readable "path" and "options", so that a
    // failure can only come from "frames".
    bool headerReadable(const nlohmann::json& json)
    {
        if (!json.is_object() || !json.contains("path") || !json.at("path").is_string())
            return false;
        if (!json.contains("options"))
            return true;
        const auto& o = json.at("options");
        return o.is_object() && o.contains("SeqNegative") && o.at("SeqNegative").is_boolean() &&
            o.contains("SeqMaxDigits") && o.at("SeqMaxDigits").is_number();
    }

    void checkDocument(const nlohmann::json& json)
    {
        const Path sentinel("sentinel.0001.exr");
        Path path = sentinel;
        try
        {
            from_json(json, path);
        }
        catch (const nlohmann::json::exception&)
        {
            // Either nothing was taken, or the text and options were and only
            // "frames" failed.
            const bool untouched = path.get() == sentinel.get() && path.getOptions() == sentinel.getOptions() &&
                path.getSeq() == sentinel.getSeq();
            if (!untouched)
            {
                FUZZ_CHECK(headerReadable(json));
                FUZZ_CHECK_EQ(path.get(), json.at("path").get<std::string>());
            }
            return;
        }
        fuzz::checkParts(path);
        FUZZ_CHECK_EQ(path.get(), json.at("path").get<std::string>());
        if (json.contains("frames") && !json.at("frames").is_null())
        {
            FUZZ_CHECK(path.getFrames().has_value());
            FUZZ_CHECK(1 == path.getSeq().size());
        }
        // Parsed strings are valid UTF-8, so the path can be written again.
        checkSame(throughJson(path), path);
    }

    void checkOptions(const nlohmann::json& json)
    {
        PathOptions options;
        options.seqNegative = false;
        options.seqMaxDigits = 3;
        try
        {
            from_json(json, options);
        }
        catch (const nlohmann::json::exception&)
        {
            return;
        }
        nlohmann::json written;
        to_json(written, options);
        PathOptions back;
        from_json(nlohmann::json::parse(written.dump()), back);
        FUZZ_CHECK(back == options);
    }

    bool isValidUtf8(const std::string& text)
    {
        return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::ignore).size() ==
            nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).size();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_discarded())
    {
        checkDocument(json);
        checkOptions(json);
        if (json.is_object() && json.contains("options"))
            checkOptions(json.at("options"));
    }

    // Any UTF-8 text as a path: written and read back, with both options.
    if (isValidUtf8(text))
    {
        for (const bool negative : { true, false })
        {
            PathOptions options;
            options.seqNegative = negative;
            options.seqMaxDigits = 1 + size % 12;
            const Path path(text, options);
            checkSame(throughJson(path), path);
        }
    }
    return 0;
}
