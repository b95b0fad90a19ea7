/*
 * Pairs each plugin name with its settings in a std::any, left empty where there are none; readers
 * must cast to the exact settings type.
 */
#include "framework/plugins.h"

namespace framework::plugins {

Plugin single_instance(SingleInstance settings) { return {"single-instance", std::move(settings)}; }
Plugin notifications() { return {"notification", {}}; }
Plugin opener() { return {"opener", {}}; }
Plugin dialog() { return {"dialog", {}}; }
Plugin autostart(Autostart settings) { return {"autostart", std::move(settings)}; }
Plugin global_shortcut(GlobalShortcut settings) { return {"global-shortcut", std::move(settings)}; }

}  // namespace framework::plugins
