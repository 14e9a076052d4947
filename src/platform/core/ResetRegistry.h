#pragma once

#include <QStringList>

#include <functional>

namespace platform {

//! When a registered reset runs within ResetRegistry::resetAll(): screens go
//! first (they may still reach into every layer while they are torn down),
//! then the layers from the bottom up, so a layer's reset already sees fresh
//! layers below it.
enum class ResetStage {
    Screens,  //!< windows, alerts, keyboard, animations, banners
    Core,     //!< user defaults, credentials, settings, reachability
    Services, //!< audio, hosted-service stand-ins, object store
    Foundation,
    Models,
    ServerClient,
    Shell,
    Features,
};

//! The one list of "put this single instance back to its start state"
//! functions of the platform and the layers above it. Each single instance
//! registers its own reset where it is defined (a RegisteredReset at file
//! scope, or ResetRegistry::add when it is first made), so the test fixture
//! that runs resetAll() cannot forget one.
class ResetRegistry {
public:
    using Reset = std::function<void()>;

    //! Adds (or, for a name already present, replaces) a reset.
    static void add(ResetStage stage, const QString& name, Reset reset);
    //! Runs every reset, stage by stage, in the order they were added within
    //! a stage. Resets added while this runs wait for the next call.
    static void resetAll();
    //! The names, in the order resetAll() runs them.
    static QStringList names();
};

//! Registers a reset when the file that defines it is linked in:
//! `const platform::RegisteredReset kReset(ResetStage::Core, "UserDefaults", [] {...});`
struct RegisteredReset {
    RegisteredReset(ResetStage stage, const char* name, ResetRegistry::Reset reset)
    {
        ResetRegistry::add(stage, QString::fromUtf8(name), std::move(reset));
    }
};

} // namespace platform
