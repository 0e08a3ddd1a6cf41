object Features: TForm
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
    Caption = 'Custom Setup'
  end
  object Subtitle: TLabel
    Left = 28
    Top = 30
    Width = 450
    Height = 16
    Caption = 'Select the way you want features to be installed.'
  end
  object TopLine: TBevel
    Left = 0
    Top = 58
    Width = 497
    Height = 2
    Shape = bsTopLine
  end
  object Tree: TTreeView
    Left = 24
    Top = 70
    Width = 260
    Height = 232
    Tag = 1
  end
  object DescriptionLabel: TLabel
    Left = 296
    Top = 70
    Width = 177
    Height = 16
    Caption = 'Feature description:'
  end
  object Description: TStaticText
    Left = 296
    Top = 90
    Width = 177
    Height = 120
    Tag = 2
  end
  object SizeLabel: TLabel
    Left = 296
    Top = 220
    Width = 177
    Height = 16
    Caption = 'This feature needs:'
  end
  object Size: TStaticText
    Left = 296
    Top = 240
    Width = 177
    Height = 16
    Tag = 3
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
