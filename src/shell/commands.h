#pragma once
#include "framework/invoke.h"

namespace shell {
/// The command dispatcher for the page's calls.
void invoke_handler(framework::App& app, framework::InvokeRequest request,
                    framework::InvokeResolver resolver);
}  // namespace shell
