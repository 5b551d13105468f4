#include "tl/Path.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace tl
{
    namespace file
    {
        namespace
        {
            // The JSON library turns a floating number into a size with a
            // plain cast, undefined beyond the size's range; such a number
            // is the library's own overflow error instead.
            size_t readDigits(const nlohmann::json& json)
            {
                if (json.is_number_float())
                {
                    const double value = std::trunc(json.get<double>());
                    if (!(value >= 0.0 && value < 18446744073709551616.0))
                    {
                        throw nlohmann::json::out_of_range::create(
                            406, "number overflow converting " + json.dump(), &json);
                    }
                }
                return json.get<size_t>();
            }
        }

        void to_json(nlohmann::json& json, const PathOptions& value)
        {
            json["SeqNegative"] = value.seqNegative;
            json["SeqMaxDigits"] = value.seqMaxDigits;
        }

        void from_json(const nlohmann::json& json, PathOptions& value)
        {
            json.at("SeqNegative").get_to(value.seqNegative);
            value.seqMaxDigits = readDigits(json.at("SeqMaxDigits"));
        }

        void to_json(nlohmann::json& json, const Path& value)
        {
            nlohmann::json options;
            to_json(options, value.getOptions());
            json = { { "path", value.get() }, { "options", options } };
            if (const auto& frames = value.getFrames())
                json["frames"] = *frames;
            else
                json["frames"] = nullptr;
        }

        void from_json(const nlohmann::json& json, Path& value)
        {
            const std::string text = json.at("path").get<std::string>();
            PathOptions options;
            if (json.contains("options"))
            {
                const auto& o = json.at("options");
                options.seqNegative = o.at("SeqNegative").get<bool>();
                options.seqMaxDigits = readDigits(o.at("SeqMaxDigits"));
            }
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
