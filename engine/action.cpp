#include "engine/action.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/sprite.h"

namespace hz {

void FiniteAction::start(Node* target) {
  Action::start(target);
  elapsed_ = 0;
}

double FiniteAction::step(double dt) {
  elapsed_ += dt;
  if (elapsed_ + kTimeEpsilon >= duration_) {
    update(1.0);
    return std::max(0.0, elapsed_ - duration_);
  }
  update(elapsed_ / duration_);
  return -1;
}

namespace ease {

double backIn(double t) {
  constexpr double s = 1.70158;
  return t * t * ((s + 1) * t - s);
}

double backInOut(double t) {
  constexpr double s = 1.70158 * 1.525;
  t *= 2;
  if (t < 1) return 0.5 * (t * t * ((s + 1) * t - s));
  t -= 2;
  return 0.5 * (t * t * ((s + 1) * t + s) + 2);
}

double bounceOut(double t) {
  if (t < 1 / 2.75) return 7.5625 * t * t;
  if (t < 2 / 2.75) {
    t -= 1.5 / 2.75;
    return 7.5625 * t * t + 0.75;
  }
  if (t < 2.5 / 2.75) {
    t -= 2.25 / 2.75;
    return 7.5625 * t * t + 0.9375;
  }
  t -= 2.625 / 2.75;
  return 7.5625 * t * t + 0.984375;
}

}  // namespace ease

namespace {

class Delay final : public FiniteAction {
 public:
  using FiniteAction::FiniteAction;
  void update(double) override {}
  double quietAfter(double, Shown) const override { return kNever; }
};

// An action that takes no time and does its work once per start.
class Instant : public FiniteAction {
 public:
  Instant() : FiniteAction(0) {}
  void start(Node* target) override {
    FiniteAction::start(target);
    done_ = false;
  }
  void update(double) override {
    if (done_) return;
    done_ = true;
    perform();
  }
  virtual void perform() = 0;
  // Due at its start; after that it does nothing.
  double quietAfter(double at, Shown where) const override {
    return at <= kTimeEpsilon && shows(where) ? 0 : kNever;
  }
  // A call-back, a show or hide, a removal count wherever the target is.
  bool shows(Shown) const override { return true; }

 private:
  bool done_ = false;
};

class Call final : public Instant {
 public:
  explicit Call(std::function<void()> fn) : fn_(std::move(fn)) {}
  void perform() override {
    if (!fn_) return;
    target_->engine().controls().changed();  // game code runs
    fn_();
  }

 private:
  std::function<void()> fn_;
};

class ShowHide final : public Instant {
 public:
  explicit ShowHide(bool show) : show_(show) {}
  void perform() override { target_->setVisible(show_); }

 private:
  bool show_;
};

class Place final : public Instant {
 public:
  explicit Place(Vec2 at) : at_(at) {}
  void perform() override { target_->setPosition(at_); }
  bool shows(Shown where) const override { return where != Shown::Hidden; }

 private:
  Vec2 at_;
};

class RemoveSelf final : public Instant {
 public:
  void perform() override { target_->removeFromParent(true); }
};

class MoveTo final : public FiniteAction {
 public:
  MoveTo(double d, Vec2 to) : FiniteAction(d), to_(to) {}
  void start(Node* target) override {
    FiniteAction::start(target);
    from_ = target->position();
  }
  void update(double t) override {
    const float f = static_cast<float>(t);
    target_->setPosition(from_ + (to_ - from_) * f);
  }

 private:
  Vec2 from_, to_;
};

class ScaleTo final : public FiniteAction {
 public:
  ScaleTo(double d, float sx, float sy) : FiniteAction(d), toX_(sx), toY_(sy) {}
  void start(Node* target) override {
    FiniteAction::start(target);
    fromX_ = target->scaleX();
    fromY_ = target->scaleY();
  }
  void update(double t) override {
    const float f = static_cast<float>(t);
    target_->setScale(fromX_ + (toX_ - fromX_) * f, fromY_ + (toY_ - fromY_) * f);
  }
  // Off the screen it shows only when it grows past twice its size (as from when it starts).
  bool shows(Shown where) const override {
    if (where != Shown::OffScreen) return where == Shown::OnScreen;
    const auto grows = [](float from, float to) { return std::fabs(to) > 2 * std::fabs(from); };
    return grows(fromX_, toX_) || grows(fromY_, toY_);
  }

 private:
  float fromX_ = 1, fromY_ = 1, toX_, toY_;
};

std::uint8_t opacityAt(double from, double to, double t) {
  const double v = std::clamp(from + (to - from) * t, 0.0, 255.0);
  return static_cast<std::uint8_t>(std::lround(v));
}

class FadeBetween final : public FiniteAction {
 public:
  // from < 0 means "the node's opacity when the action starts".
  FadeBetween(double d, double from, double to) : FiniteAction(d), from_(from), to_(to) {}
  void start(Node* target) override {
    FiniteAction::start(target);
    start_ = from_ < 0 ? target->opacity() : from_;
  }
  void update(double t) override { target_->setOpacity(opacityAt(start_, to_, t)); }
  bool shows(Shown where) const override { return where == Shown::OnScreen; }

 private:
  double from_, to_, start_ = 0;
};

class Animate final : public FiniteAction {
 public:
  Animate(std::vector<std::string> pictures, double perFrame)
      : FiniteAction(perFrame * static_cast<double>(pictures.size())), pictures_(std::move(pictures)) {}
  void start(Node* target) override {
    FiniteAction::start(target);
    sprite_ = dynamic_cast<Sprite*>(target);
    if (!sprite_) log("Frame animation on %s, which is not a sprite: ignored", target->name().c_str());
    shown_ = -1;
  }
  void update(double t) override {
    if (!sprite_ || pictures_.empty()) return;
    const int n = static_cast<int>(pictures_.size());
    const int i = std::clamp(static_cast<int>(std::floor(t * n + 1e-9)), 0, n - 1);
    if (i == shown_) return;
    shown_ = i;
    sprite_->setPicture(pictures_[static_cast<std::size_t>(i)]);
  }
  // The picture changes at its start and then once a frame interval, up to the last picture.
  double quietAfter(double at, Shown where) const override {
    if (where != Shown::OnScreen || pictures_.empty() || at > duration_ + kTimeEpsilon) return kNever;
    if (at <= kTimeEpsilon || duration_ <= 0) return 0;
    const double per = duration_ / static_cast<double>(pictures_.size());
    const double next = (std::floor(at / per + 1e-9) + 1) * per;
    return next >= duration_ - kTimeEpsilon ? kNever : std::max(0.0, next - at);
  }

 private:
  std::vector<std::string> pictures_;
  Sprite* sprite_ = nullptr;
  int shown_ = -1;
};

class Sequence final : public FiniteAction {
 public:
  explicit Sequence(std::vector<ActionPtr> steps) : FiniteAction(total(steps)), steps_(std::move(steps)) {
    state_.assign(steps_.size(), kIdle);
  }

  void start(Node* target) override {
    FiniteAction::start(target);
    index_ = 0;
    std::fill(state_.begin(), state_.end(), kIdle);
  }

  // Exact stepping: each step gets the time the one before it left over.
  double step(double dt) override {
    elapsed_ += dt;
    while (index_ < steps_.size()) {
      if (cancelled_) return -1;
      FiniteAction& s = *steps_[index_];
      if (state_[index_] == kIdle) {
        s.start(target_);
        state_[index_] = kStarted;
      }
      const double left = s.step(dt);
      if (left < 0) return -1;
      state_[index_] = kDone;
      dt = left;
      ++index_;
    }
    return dt;
  }

  // Progress-driven form, used when an easing curve wraps the sequence.
  void update(double t) override {
    const double at = t * duration_;
    double begin = 0;
    for (std::size_t i = 0; i < steps_.size() && !cancelled_; ++i) {
      FiniteAction& s = *steps_[i];
      const double d = s.duration();
      const double end = begin + d;
      if (i > 0 && at + kTimeEpsilon < begin) break;
      if (state_[i] == kIdle) {
        s.start(target_);
        state_[i] = kStarted;
      }
      const bool last = i + 1 == steps_.size();
      if (at + kTimeEpsilon >= end && (!last || t >= 1)) {
        if (state_[i] != kDone) {
          s.update(1.0);
          state_[i] = kDone;
        } else if (d > 0 && at < end) {
          s.update(1.0);
        }
      } else {
        s.update(d > 0 ? (at - begin) / d : 1.0);
        if (d <= 0) state_[i] = kDone;
      }
      begin = end;
    }
  }

  void cancel() override {
    FiniteAction::cancel();
    for (auto& s : steps_) s->cancel();
  }

  // The first step not yet over that will change something, from its own start or from `at`.
  double quietAfter(double at, Shown where) const override {
    double begin = 0;
    for (const auto& s : steps_) {
      const double end = begin + s->duration();
      if (at <= end + kTimeEpsilon) {
        const double q = s->quietAfter(std::max(0.0, at - begin), where);
        if (q < kNever) return std::max(0.0, begin - at) + q;
      }
      begin = end;
    }
    return kNever;
  }

 private:
  static double total(const std::vector<ActionPtr>& steps) {
    double d = 0;
    for (const auto& s : steps) d += s ? s->duration() : 0;
    return d;
  }
  enum : std::uint8_t { kIdle, kStarted, kDone };
  std::vector<ActionPtr> steps_;
  std::vector<std::uint8_t> state_;
  std::size_t index_ = 0;
};

class Repeat final : public FiniteAction {
 public:
  Repeat(ActionPtr inner, int times)
      : FiniteAction(inner->duration() * std::max(0, times)), inner_(std::move(inner)), times_(std::max(0, times)) {}

  void start(Node* target) override {
    FiniteAction::start(target);
    count_ = 0;
    innerStarted_ = false;
  }

  double step(double dt) override {
    elapsed_ += dt;
    while (count_ < times_) {
      if (cancelled_) return -1;
      if (!innerStarted_) {
        inner_->start(target_);
        innerStarted_ = true;
      }
      const double left = inner_->step(dt);
      if (left < 0) return -1;
      ++count_;
      innerStarted_ = false;
      dt = left;
    }
    return dt;
  }

  void update(double t) override {
    if (times_ == 0) return;
    const double at = t * times_;
    const int k = std::clamp(static_cast<int>(std::floor(at)), 0, times_ - 1);
    while (count_ < k) {
      if (!innerStarted_) inner_->start(target_);
      inner_->update(1.0);
      ++count_;
      innerStarted_ = false;
    }
    if (!innerStarted_) {
      inner_->start(target_);
      innerStarted_ = true;
    }
    inner_->update(t >= 1 ? 1.0 : at - k);
  }

  void cancel() override {
    FiniteAction::cancel();
    inner_->cancel();
  }

  // The change due in this round, or else the first of the next round.
  double quietAfter(double at, Shown where) const override {
    const double d = inner_->duration();
    if (times_ == 0 || at > duration_ + kTimeEpsilon) return kNever;
    if (d <= kTimeEpsilon) return at <= kTimeEpsilon ? inner_->quietAfter(0, where) : kNever;
    const int k = std::clamp(static_cast<int>(std::floor(at / d)), 0, times_ - 1);
    const double q = inner_->quietAfter(at - k * d, where);
    if (q < kNever || k + 1 >= times_) return q;
    const double first = inner_->quietAfter(0, where);
    return first < kNever ? (k + 1) * d - at + first : kNever;
  }

 private:
  ActionPtr inner_;
  int times_;
  int count_ = 0;
  bool innerStarted_ = false;
};

class RepeatForever final : public Action {
 public:
  explicit RepeatForever(ActionPtr inner) : inner_(std::move(inner)) {}
  void start(Node* target) override {
    Action::start(target);
    innerStarted_ = false;
  }
  double step(double dt) override {
    for (;;) {
      if (cancelled_) return -1;
      if (!innerStarted_) {
        inner_->start(target_);
        innerStarted_ = true;
      }
      const double left = inner_->step(dt);
      if (left < 0) return -1;
      innerStarted_ = false;
      // An inner action that takes no time runs once per frame rather than forever within one.
      if (inner_->duration() <= kTimeEpsilon) return -1;
      dt = left;
    }
  }

  void cancel() override {
    Action::cancel();
    inner_->cancel();
  }

  // The change due in this round, or else the first of the next, which begins where this one ends.
  double nextChange(Shown where) const override {
    const double at = innerStarted_ ? inner_->elapsed() : 0;
    const double q = inner_->quietAfter(at, where);
    if (q < kNever) return q;
    const double first = inner_->quietAfter(0, where);
    if (first == kNever) return kNever;
    return std::max(0.0, inner_->duration() - at) + first;
  }

 private:
  ActionPtr inner_;
  bool innerStarted_ = false;
};

// An easing curve with bounds on it over [0, 1]: its steepest slope and its lowest and highest
// values, each rounded outwards.
struct Curve {
  double (*at)(double);
  double slope, low, high;
};
// backIn's steepest is 3(s + 1) - 2s = 4.70 at its end, and it dips to -0.100; backInOut's, at its
// middle, 3(s + 1) - 2s = 5.59 with its larger s, dipping to -0.1002 and rising to 1.1002;
// bounceOut's, 2 * 7.5625 / 2.75 = 5.5 where its first arc lands, within [0, 1].
constexpr Curve kBackIn{ease::backIn, 4.8, -0.11, 1};
constexpr Curve kBackInOut{ease::backInOut, 5.7, -0.11, 1.11};
constexpr Curve kBounceOut{ease::bounceOut, 5.6, 0, 1};

class Ease final : public FiniteAction {
 public:
  Ease(ActionPtr inner, const Curve& curve) : FiniteAction(inner->duration()), inner_(std::move(inner)), curve_(curve) {}
  void start(Node* target) override {
    FiniteAction::start(target);
    inner_->start(target);
  }
  void update(double t) override { inner_->update(t >= 1 ? 1.0 : curve_.at(t)); }
  void cancel() override {
    FiniteAction::cancel();
    inner_->cancel();
  }
  // The curve moves the inner action's time back and forth, so the eased action is quiet for as
  // long as the inner time stays within one stretch of the inner action's own span over which it
  // changes nothing (the rest of a bounce that has settled into the inner action's closing delay,
  // say); outside its span an inner action carries on past its ends. The curve is looked at every
  // 1/kLooks of the way; in between it strays at most slope / kLooks / 2 from the nearer look (and
  // never past its bounds), by which the stretch it must stay in is widened.
  double quietAfter(double at, Shown where) const override {
    if (at > duration_ + kTimeEpsilon || inner_->quietAfter(0, where) == kNever) return kNever;
    if (duration_ <= kTimeEpsilon) return 0;
    const double d = inner_->duration();
    const double margin = curve_.slope / kLooks / 2 * d;
    const double from = std::clamp(at / duration_, 0.0, 1.0);
    double lo = kNever, hi = -kNever, quietTo = from;
    for (int k = 0;; ++k) {
      const double u = std::min(1.0, from + static_cast<double>(k) / kLooks);
      const double x = (u >= 1 ? 1.0 : curve_.at(u)) * d;
      lo = std::min(lo, std::max(x - margin, curve_.low * d));
      hi = std::max(hi, std::min(x + margin, curve_.high * d));
      if (lo < 0 || hi > d || lo + inner_->quietAfter(lo, where) <= hi) return (quietTo - from) * duration_;
      if (u >= 1) return kNever;
      quietTo = u;
    }
  }

 private:
  static constexpr int kLooks = 256;
  ActionPtr inner_;
  Curve curve_;
};

}  // namespace

namespace act {

ActionPtr delay(double seconds) { return std::make_unique<Delay>(seconds); }
ActionPtr call(std::function<void()> fn) { return std::make_unique<Call>(std::move(fn)); }
ActionPtr moveTo(double seconds, Vec2 to) { return std::make_unique<MoveTo>(seconds, to); }
ActionPtr scaleTo(double seconds, float s) { return std::make_unique<ScaleTo>(seconds, s, s); }
ActionPtr scaleTo(double seconds, float sx, float sy) { return std::make_unique<ScaleTo>(seconds, sx, sy); }
ActionPtr fadeIn(double seconds) { return std::make_unique<FadeBetween>(seconds, 0, 255); }
ActionPtr fadeOut(double seconds) { return std::make_unique<FadeBetween>(seconds, 255, 0); }
ActionPtr fadeTo(double seconds, std::uint8_t opacity) {
  return std::make_unique<FadeBetween>(seconds, -1, opacity);
}
ActionPtr show() { return std::make_unique<ShowHide>(true); }
ActionPtr hide() { return std::make_unique<ShowHide>(false); }
ActionPtr place(Vec2 at) { return std::make_unique<Place>(at); }
ActionPtr removeSelf() { return std::make_unique<RemoveSelf>(); }
ActionPtr animate(std::vector<std::string> pictures, double secondsPerFrame) {
  return std::make_unique<Animate>(std::move(pictures), secondsPerFrame);
}
ActionPtr repeat(ActionPtr inner, int times) { return std::make_unique<Repeat>(std::move(inner), times); }
std::unique_ptr<Action> repeatForever(ActionPtr inner) { return std::make_unique<RepeatForever>(std::move(inner)); }
ActionPtr easeBackIn(ActionPtr inner) { return std::make_unique<Ease>(std::move(inner), kBackIn); }
ActionPtr easeBackInOut(ActionPtr inner) { return std::make_unique<Ease>(std::move(inner), kBackInOut); }
ActionPtr easeBounceOut(ActionPtr inner) { return std::make_unique<Ease>(std::move(inner), kBounceOut); }
ActionPtr sequence(std::vector<ActionPtr> steps) {
  std::erase(steps, nullptr);
  return std::make_unique<Sequence>(std::move(steps));
}

}  // namespace act
}  // namespace hz
