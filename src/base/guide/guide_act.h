#pragma once
// One thing the user did that the guide's event watch saw.
#include "platform/geometry.h"

#include <optional>
#include <variant>

namespace guide_act {
struct Click {
    platform::AxPoint at;
};
// A typed character or Return: where the keyboard focus was, whether that element takes text,
// and whether it is the element the user's last click focused.
struct Typed {
    std::optional<platform::AxRect> focus;
    bool text = false;
    bool afterClick = false;
};
struct ReturnKey {
    std::optional<platform::AxRect> focus;
    bool text = false;
    bool afterClick = false;
};
} // namespace guide_act

using GuideAct = std::variant<guide_act::Click, guide_act::Typed, guide_act::ReturnKey>;
