#pragma once

class FakeGlobalShortcutsPortal;

// The desktop's portal of this suite, with global shortcuts; null when no bus could be started.
FakeGlobalShortcutsPortal *desktopPortal();
