object Licence: TForm
  Caption = '$TITLE$ Setup'
  ClientWidth = 497
  ClientHeight = 360
  object Banner: TPanel
    Left = 0
    Top = 0
    Width = 497
    Height = 58
    Caption = ''
    Color = clWindow
  end
  object Title: TLabel
    Left = 16
    Top = 10
    Width = 460
    Height = 16
    Caption = 'License Agreement'
  end
  object Subtitle: TLabel
    Left = 28
    Top = 30
    Width = 450
    Height = 16
    Caption = 'Please read the following license agreement carefully.'
  end
  object TopLine: TBevel
    Left = 0
    Top = 58
    Width = 497
    Height = 2
    Shape = bsTopLine
  end
  object Licence: TMemo
    Left = 24
    Top = 70
    Width = 449
    Height = 200
    Tag = 2
    ReadOnly = True
    ScrollBars = ssVertical
  end
  object Accept: TRzCheckBox
    Left = 24
    Top = 280
    Width = 449
    Height = 20
    Caption = 'I &accept the terms in the License Agreement'
    Hint = 'LICENSEACCEPTED'
  end
  object BottomLine: TBevel
    Left = 0
    Top = 312
    Width = 497
    Height = 2
    Shape = bsTopLine
  end
  object Back: TButton
    Left = 221
    Top = 324
    Width = 80
    Height = 25
    Caption = '&Back'
    Tag = 2
  end
  object Next: TButton
    Left = 305
    Top = 324
    Width = 80
    Height = 25
    Caption = '&Next >'
    Tag = 1
  end
  object Cancel: TButton
    Left = 401
    Top = 324
    Width = 80
    Height = 25
    Caption = 'Cancel'
    Tag = 3
  end
end
