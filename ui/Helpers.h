// The free helpers the game's screens use: one sound effect, and fitting a label to a width. (The
// rest of the helper set, which no screen calls, is in ui/widgets/Widgets.h.)
//
//   playEffect("ReadyGo.mp3");
//   unsigned ring = playEffect("PhoneAFriendRingTone.mp3", true);   // looped
//   label->setScale(getDisplayScale(450, label));                   // 450 units wide
#pragma once

#include <string_view>

#include "engine/label.h"

// A sound effect at pitch 1, pan 0 and gain 1, looped or once; its id.
unsigned playEffect(std::string_view file, bool loop = false);

// The uniform scale at which the label's content is `width` wide: width / content width. Not clamped.
// A label with no content width gives 1 (left as it is).
float getDisplayScale(float width, const hz::Label* label);
