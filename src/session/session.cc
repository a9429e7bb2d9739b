/*
 * Binds a session to a window system and host that must outlive it.
 */
#include "session/session.h"

#include "script/script_model.h"

namespace varno {

Session::Session(WindowSystem& ui_, Host& host_) : ui(ui_), host(host_) {}

Session::~Session() = default;

}  // namespace varno
