#pragma once

// Guards that install a test's own piece in place of a global one and put
// the real one back when the scope ends, also when a check fails and returns
// early.

#include <QDateTime>
#include <QString>
#include <functional>
#include <utility>

// Runs `restore` at the end of the scope.
class ScopeExit {
  public:
    explicit ScopeExit(std::function<void()> restore) : restore_(std::move(restore)) {}
    ~ScopeExit() {
        if (restore_) restore_();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

  private:
    std::function<void()> restore_;
};

// Installs a test double through its setter now and the real piece again
// (setter(nullptr)) at the end: Installed<ScriptedPrompts> shown{SetPrompts};
template <typename Double>
class Installed {
  public:
    explicit Installed(std::function<void(Double*)> setter) : setter_(std::move(setter)) {
        setter_(&double_);
    }
    ~Installed() { setter_(nullptr); }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
    Double* operator->() { return &double_; }
    Double& operator*() { return double_; }

  private:
    std::function<void(Double*)> setter_;
    Double double_;
};
