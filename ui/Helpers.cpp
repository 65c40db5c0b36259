/*
 * Passes sound effects to the engine's audio and turns a label's measured width into a uniform
 * scale.
 */
#include "ui/Helpers.h"

#include "engine/engine.h"

unsigned playEffect(std::string_view file, bool loop) { return hz::engine().audio().playEffect(file, loop); }

float getDisplayScale(float width, const hz::Label* label) {
  if (!label) return 1.0f;
  const float content = label->contentSize().width;
  if (content <= 0) return 1.0f;
  return width / content;
}
