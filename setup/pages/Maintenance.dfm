object Maintenance: TForm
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
    Caption = 'Change, repair, or remove installation'
  end
  object Subtitle: TLabel
    Left = 28
    Top = 30
    Width = 450
    Height = 16
    Caption = 'Select the operation you wish to perform.'
  end
  object TopLine: TBevel
    Left = 0
    Top = 58
    Width = 497
    Height = 2
    Shape = bsTopLine
  end
  object Modify: TRzRadioButton
    Left = 24
    Top = 76
    Width = 449
    Height = 20
    Caption = '&Modify'
    Hint = 'MODIFY'
    Checked = True
  end
  object ModifyText: TLabel
    Left = 44
    Top = 98
    Width = 429
    Height = 32
    Caption = 'Change which features are installed.'
    WordWrap = True
  end
  object Repair: TRzRadioButton
    Left = 24
    Top = 140
    Width = 449
    Height = 20
    Caption = 'Re&pair'
    Hint = 'REPAIR'
  end
  object RepairText: TLabel
    Left = 44
    Top = 162
    Width = 429
    Height = 32
    Caption = 'Repair errors in the most recent installation: missing and corrupt files, shortcuts and registry entries.'
    WordWrap = True
  end
  object Remove: TRzRadioButton
    Left = 24
    Top = 204
    Width = 449
    Height = 20
    Caption = '&Remove'
    Hint = 'REMOVE'
  end
  object RemoveText: TLabel
    Left = 44
    Top = 226
    Width = 429
    Height = 32
    Caption = 'Remove $TITLE$ from your computer.'
    WordWrap = True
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
