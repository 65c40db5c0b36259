#include "popups/RightAnswerPopup.h"

#include "core/GameState.h"
#include "engine/particles.h"

using namespace hz::act;

bool RightAnswerPopup::init() {
  addFrame(150);

  hz::Sprite* heading = hz::Sprite::create("CorrectAnswerText.png");
  heading->setPosition(512, 388);
  addChild(heading);

  addPrizeBox(prizeBox, prizeLabel, 40);

  nextButton = addSprite(this, "NextQuestion.png", "nextButton", {527, 209});
  nextButton->runAction(repeatForever(animate({"NextQuestion.png", "NextQuestion2.png"}, 0.3)));

  return attachListeners();
}

void RightAnswerPopup::setScore(std::int32_t) {
  prizeLabel->setString(rupeesFor(CurrentQuestion));
  hz::ParticleSystem* notes =
      hz::ParticleSystem::create(CurrentQuestion <= 9 ? "20Rsparticle.plist" : "500Rsparticle.plist");
  notes->setName("prizeParticles");
  notes->setPosition(512, 768);
  notes->setAutoRemoveOnFinish(true);
  addChild(notes, 10);
}

bool RightAnswerPopup::onTouchBegan(hz::Touch&) {
  if (!hit(nextButton)) return true;

  hz::engine().audio().stopAllEffects();  // cuts the clapping
  TapEffect(nextButton);
  DisabledKeyBack();
  DisabledTouch();
  TapSound();
  runAction(sequence(delay(0.3), call([this] {
                       if (onNext) onNext();
                     }),
                     removeSelf()));
  return true;
}
