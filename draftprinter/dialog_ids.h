#pragma once
// Window classes, titles and control identifiers of TvDraft's windows. Shared with the
// resource script, so plain macros only.

#define TV_DIALOG_CLASS "TMainDlg"
#define TV_APP_TITLE "Tarvell Draft Printer"
#define TV_SERVER_CLASS "TTvPrintDraftServer"
#define TV_SERVER_TITLE "TvPrintDraftServer"
#define TV_MUTEX_NAME "TvDraft"

#define IDC_APPLY 1  /* IDOK: Enter applies */
#define IDC_CANCEL 2 /* IDCANCEL: Esc cancels */
#define IDC_PRINTERS 101
#define IDC_PORTS 102
#define IDC_TEST 103
#define IDC_IPADDRESS 104
#define IDC_IPPORT 105
#define IDC_LABEL_PRINTER 111
#define IDC_LABEL_PORT 112
#define IDC_LABEL_IPADDRESS 113
#define IDC_LABEL_IPPORT 114

#define IDM_SHUTDOWN 201   /* File > Shutdown */
#define IDM_PROPERTIES 202 /* tray: Properties... */
#define IDM_TRAY_SHUTDOWN 203

#define IDI_TVDRAFT 1
