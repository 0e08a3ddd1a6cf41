object Finish: TForm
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
    Caption = 'Completing the $TITLE$ Setup Wizard'
  end
  object Subtitle: TLabel
    Left = 28
    Top = 30
    Width = 450
    Height = 16
    Caption = '$TITLE$ has been installed.'
  end
  object TopLine: TBevel
    Left = 0
    Top = 58
    Width = 497
    Height = 2
    Shape = bsTopLine
  end
  object Body: TLabel
    Left = 24
    Top = 76
    Width = 449
    Height = 32
    Caption = 'Click Finish to exit the Setup Wizard.'
    WordWrap = True
  end
  object RunApp: TRzCheckBox
    Left = 24
    Top = 120
    Width = 449
    Height = 20
    Caption = '&Launch $TITLE$'
    Hint = 'RUNAPP'
    Checked = True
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
    Caption = '&Finish'
    Tag = 1
  end
  object Cancel: TButton
    Left = 401
    Top = 324
    Width = 80
    Height = 25
    Caption = 'Cancel'
    Tag = 3
    Enabled = False
  end
end
