# wm_ready.py SECONDS: ends 0 once the window manager on $DISPLAY has taken
# a window of ours (reparented it into a frame). A manager names itself on
# the root window before it acts on the windows mapped there; a program
# whose window it has not taken waits in the window system (SDL waits for
# the window to be mapped), draws nothing and does not end on SIGTERM.
import ctypes, sys, time
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + \
    [ctypes.c_ulong] * 2
x.XMapWindow.argtypes = x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.POINTER(ctypes.c_ulong)] * 2 + \
    [ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(ctypes.c_uint)]
x.XFree.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
if not d:
    sys.exit("no display")
root = x.XDefaultRootWindow(d)
def parent(w):
    r, p, c, n = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p(), ctypes.c_uint()
    x.XQueryTree(d, w, ctypes.byref(r), ctypes.byref(p), ctypes.byref(c), ctypes.byref(n))
    if c.value:
        x.XFree(c)
    return p.value
# A small window, mapped; a second one each second while none is taken.
deadline = time.monotonic() + float(sys.argv[1])
while time.monotonic() < deadline:
    w = x.XCreateSimpleWindow(d, root, 0, 0, 10, 10, 0, 0, 0)
    x.XMapWindow(d, w)
    x.XSync(d, 0)
    until = time.monotonic() + 1
    while time.monotonic() < until and parent(w) == root:
        time.sleep(0.02)
    taken = parent(w) != root
    x.XDestroyWindow(d, w)
    x.XSync(d, 0)
    if taken:
        sys.exit(0)
sys.exit("no window taken in %s s" % sys.argv[1])
