// User-interface functions of the stand-in platform. Each area keeps its own
// section and its own source file in platform/src.
#pragma once

#include <windef.h>
#include <winbase.h>

// Message parameters and results, shared by every section below.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

// ---- thread message queues (src/message_queue.cpp) ----------------------
// Every thread that calls one of these functions gets a queue of its own,
// first in first out, dropped when the thread ends. Posting does not wait.
typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *PMSG, *LPMSG;

#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_RAWINPUT 0x0400
#define QS_ALLINPUT 0x04FF

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

#define MAXIMUM_WAIT_OBJECTS 64
#ifndef ERROR_INVALID_THREAD_ID
#define ERROR_INVALID_THREAD_ID 1444L
#endif

// Waits until one handle (or, with waitAll, every handle) is signalled, or,
// when the wake mask includes QS_POSTMESSAGE, until a message waits in the
// calling thread's queue. Answers WAIT_OBJECT_0 + i for handle i,
// WAIT_OBJECT_0 + count for a waiting message, WAIT_TIMEOUT, or WAIT_FAILED
// with the last error set (ERROR_INVALID_HANDLE for a handle that is not a
// thread's, ERROR_INVALID_PARAMETER for more than MAXIMUM_WAIT_OBJECTS - 1
// handles or a null array with a count). Signalled handles win over messages.
VXPLATFORM_API DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                               DWORD milliseconds, DWORD wakeMask);

// Copies the oldest message of the calling thread that passes the filters
// into *message and, with PM_REMOVE, takes it from the queue. A null window
// takes any message, (HWND)-1 only thread messages (no window), any other
// only that window's; first and last, unless both 0, bound the message
// number. FALSE when none passes (or message is null).
VXPLATFORM_API BOOL PeekMessageW(LPMSG message, HWND window, UINT first, UINT last, UINT remove);

// Hands a message to its window. A thread message (no window) has no window
// procedure and is consumed as it stands; the answer is 0 (also for a null
// message, which is not counted as dispatched).
VXPLATFORM_API LRESULT DispatchMessageW(const MSG* message);

// Appends a thread message (no window) to the queue of thread `threadId`.
// FALSE with ERROR_INVALID_THREAD_ID when that thread has no queue yet
// (it has called none of these functions) or has ended.
VXPLATFORM_API BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);

// ---- windows, dialogs, controls, strings and message boxes (src/ui/) ----
// Headless: a window is a record with an id, a class, a style, a text, a
// parent and the window longs, reachable by its handle; nothing is drawn.
// Dialogs are built from the templates in a module's resources
// (vxplatform/ui.h describes them) and their controls keep the state the
// system's controls keep (items, selection, text limit). Message boxes and
// beeps never block: they are recorded for vxplatform/ui.h and answer IDOK.
typedef INT_PTR(CALLBACK* DLGPROC)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

#define MAKEINTRESOURCEW(id) ((LPWSTR)(ULONG_PTR)((WORD)(id)))
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | (((DWORD)((WORD)(hi))) << 16)))
#define MAKEWPARAM(lo, hi) ((WPARAM)(DWORD)MAKELONG(lo, hi))
#define MAKELPARAM(lo, hi) ((LPARAM)(DWORD)MAKELONG(lo, hi))

// Window messages.
#define WM_DESTROY 0x0002
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_SETREDRAW 0x000B
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_USER 0x0400

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_STATICEDGE 0x00020000L

// Dialog styles.
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_3DLOOK 0x0004L

// Static, button, edit, combo-box and list-box styles.
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_SUNKEN 0x00001000L
#define BS_GROUPBOX 0x00000007L
#define ES_LEFT 0x0000L
#define ES_AUTOHSCROLL 0x0080L
#define ES_READONLY 0x0800L
#define ES_NUMBER 0x2000L
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_SORT 0x0100L
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOSEL 0x4000L

// Window longs. DWLP_MSGRESULT is a dialog's answer to WM_NOTIFY.
#define GWLP_USERDATA (-21)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16

// Edit controls.
#define EN_CHANGE 0x0300
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_LIMITTEXT 0x00C5

// Combo boxes. CB_ERR answers a missing item or selection.
#define CB_OKAY 0
#define CB_ERR (-1)
#define CBN_SELCHANGE 1
#define CBN_EDITCHANGE 5
#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E

// List boxes.
#define LB_OKAY 0
#define LB_ERR (-1)
#define LB_ADDSTRING 0x0180
#define LB_RESETCONTENT 0x0184
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SETTABSTOPS 0x0192

// Message boxes and beeps.
#define MB_OK 0x00000000L
#define MB_ICONHAND 0x00000010L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040L
#define MB_SYSTEMMODAL 0x00001000L
#define IDOK 1
#define IDCANCEL 2

// Sends the message to the window's procedure (a dialog's procedure for a
// dialog; a control answers its own messages) and returns its answer. 0 for
// a window that does not exist.
VXPLATFORM_API LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
VXPLATFORM_API LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam,
                                           LPARAM lParam);
VXPLATFORM_API HWND GetDlgItem(HWND dialog, int id);
VXPLATFORM_API int GetDlgCtrlID(HWND hwnd);
VXPLATFORM_API HWND GetParent(HWND hwnd);
VXPLATFORM_API BOOL IsWindow(HWND hwnd);
VXPLATFORM_API BOOL DestroyWindow(HWND hwnd);
VXPLATFORM_API HWND SetFocus(HWND hwnd);
VXPLATFORM_API HWND GetFocus();
VXPLATFORM_API BOOL EnableWindow(HWND hwnd, BOOL enable);

// Texts. Setting the text of an edit control sends EN_CHANGE to its parent as
// the system does; a combo box tells its parent nothing (no CBN_EDITCHANGE)
// of a text set by the program.
VXPLATFORM_API BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
VXPLATFORM_API int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size);
VXPLATFORM_API int GetWindowTextLengthW(HWND hwnd);
VXPLATFORM_API BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
// At most size - 1 characters and a terminator; the count copied.
VXPLATFORM_API UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size);
VXPLATFORM_API BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// Leading blanks, a sign when isSigned, then digits up to the first other
// character. No digit, or a value beyond 32 bits, gives 0 and *translated
// FALSE.
VXPLATFORM_API UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);

VXPLATFORM_API LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
VXPLATFORM_API LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);

// A modeless dialog from template `templateName` (an id through
// MAKEINTRESOURCEW) of the module's resources; WM_INITDIALOG carries `init`.
// Null with ERROR_RESOURCE_NAME_NOT_FOUND when the template is absent.
VXPLATFORM_API HWND CreateDialogParamW(HINSTANCE module, LPCWSTR templateName, HWND parent,
                                       DLGPROC procedure, LPARAM init);

// String `id` of the module's string table: at most size - 1 characters and
// a terminator; the count copied, 0 (and an empty buffer) when absent.
VXPLATFORM_API int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size);

VXPLATFORM_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
VXPLATFORM_API BOOL MessageBeep(UINT type);

#ifndef ERROR_INVALID_WINDOW_HANDLE
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#endif
#ifndef ERROR_RESOURCE_NAME_NOT_FOUND
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#endif
#ifndef ERROR_INVALID_INDEX
#define ERROR_INVALID_INDEX 1413L
#endif
#ifndef ERROR_CONTROL_ID_NOT_FOUND
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#endif
