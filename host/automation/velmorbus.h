#pragma once

// The names under which velmor serves its object model on the session bus, shared by the
// host and its clients.
namespace VelmorBus {

inline constexpr char Service[] = "org.velmor.Velmor5";

inline constexpr char ApplicationPath[] = "/Application";
inline constexpr char DataPath[] = "/Application/Data";
inline constexpr char PluginsPath[] = "/Application/Plugins";
// An item's path is PluginsPath, "/" and its 0-based position.

inline constexpr char ApplicationInterface[] = "org.velmor.Velmor5.Application";
inline constexpr char DataInterface[] = "org.velmor.Velmor5.Data";
inline constexpr char PluginsInterface[] = "org.velmor.Velmor5.Plugins";
inline constexpr char PluginItemInterface[] = "org.velmor.Velmor5.PluginItem";

// A member called before Login.
inline constexpr char NotLoggedIn[] = "org.velmor.Velmor5.Error.NotLoggedIn";
// A member that needs the student register (or what Prepare loads) in a run without one.
inline constexpr char NoRegister[] = "org.velmor.Velmor5.Error.NoRegister";
// The user lacks the right of the action.
inline constexpr char AccessDenied[] = "org.velmor.Velmor5.Error.AccessDenied";
// An argument the member cannot take.
inline constexpr char InvalidArgs[] = "org.freedesktop.DBus.Error.InvalidArgs";
// Any other failure, with the host's message.
inline constexpr char Failed[] = "org.velmor.Velmor5.Error.Failed";

} // namespace VelmorBus
