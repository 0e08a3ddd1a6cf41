object Progress: TForm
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
    Caption = 'Installing $TITLE$'
  end
  object Subtitle: TLabel
    Left = 28
    Top = 30
    Width = 450
    Height = 16
    Caption = 'Please wait while the Setup Wizard installs $TITLE$.'
  end
  object TopLine: TBevel
    Left = 0
    Top = 58
    Width = 497
    Height = 2
    Shape = bsTopLine
  end
  object Status: TStaticText
    Left = 24
    Top = 96
    Width = 449
    Height = 16
    Tag = 1
  end
  object Bar: TProgressBar
    Left = 24
    Top = 118
    Width = 449
    Height = 18
    Tag = 1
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
    Enabled = False
  end
  object Next: TButton
    Left = 305
    Top = 324
    Width = 80
    Height = 25
    Caption = '&Next >'
    Tag = 1
    Enabled = False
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
