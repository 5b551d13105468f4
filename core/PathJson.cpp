/*
 * Stores a path as a JSON object with its text, its parse options and its frame range, and
 * rebuilds it by parsing the text again with those options.
 */
#include "tl/Path.h"

#include "tl/Json.h"

#include <nlohmann/json.hpp>


namespace tl
{
    namespace file
    {
        void to_json(nlohmann::json& json, const PathOptions& value)
        {
            json["SeqNegative"] = value.seqNegative;
            json["SeqMaxDigits"] = value.seqMaxDigits;
        }

        void from_json(const nlohmann::json& json, PathOptions& value)
        {
            json.at("SeqNegative").get_to(value.seqNegative);
            value.seqMaxDigits = tl::json::getInteger<size_t>(json.at("SeqMaxDigits"));
        }

        void to_json(nlohmann::json& json, const Path& value)
        {
            nlohmann::json options;
            to_json(options, value.getOptions());
            // Two-element lists that start with a string make nlohmann build an object here. The
            // assignment replaces all of json, so "frames" can only be added after it.
            json = { { "path", value.get() }, { "options", options } };
            if (const auto& frames = value.getFrames())
                json["frames"] = *frames;
            else
                json["frames"] = nullptr;
        }

        void from_json(const nlohmann::json& json, Path& value)
        {
            // A missing "path" throws here, before value is touched.
            const std::string text = json.at("path").get<std::string>();
            PathOptions options;
            if (json.contains("options"))
            {
                from_json(json.at("options"), options);
            }
            // Has to come before setFrames, because the assignment replaces the whole path, frames
            // included.
            value = Path(text, options);

            // Only the range is stored: the runs come back as one run over it.
            const auto i = json.find("frames");
            if (i != json.end() && !i->is_null())
            {
                value.setFrames(i->get<math::Range<int64_t> >());
            }
        }
    }
}
