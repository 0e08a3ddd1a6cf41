' The failing package's action: an error message to the installer's user interface, then
' the answer that stops the installation.
Function Refuse()
  Set record = Session.Installer.CreateRecord(0)
  record.StringData(0) = "PkwRunTest refuses to install ([FAILME])"
  Session.Message &H01000000, record
  Refuse = 3
End Function
