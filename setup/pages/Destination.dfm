object Destination: TForm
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
    Caption = 'Destination Folder'
  end
  object Subtitle: TLabel
    Left = 28
    Top = 30
    Width = 450
    Height = 16
    Caption = 'Click Next to install to this folder, or Browse to choose another.'
  end
  object TopLine: TBevel
    Left = 0
    Top = 58
    Width = 497
    Height = 2
    Shape = bsTopLine
  end
  object Prompt: TLabel
    Left = 24
    Top = 76
    Width = 449
    Height = 16
    Caption = 'Install $TITLE$ to:'
  end
  object Target: TEdit
    Left = 24
    Top = 96
    Width = 361
    Height = 23
    Tag = 2
    Hint = 'TARGETDIR'
    TabOrder = 0
  end
  object Browse: TButton
    Left = 393
    Top = 95
    Width = 80
    Height = 25
    Caption = 'B&rowse...'
    Tag = 4
    TabOrder = 1
  end
  object RequiredLabel: TLabel
    Left = 24
    Top = 140
    Width = 120
    Height = 16
    Caption = 'Space required:'
  end
  object Required: TStaticText
    Left = 150
    Top = 140
    Width = 200
    Height = 16
    Tag = 4
  end
  object FreeLabel: TLabel
    Left = 24
    Top = 162
    Width = 120
    Height = 16
    Caption = 'Space available:'
  end
  object Free: TStaticText
    Left = 150
    Top = 162
    Width = 200
    Height = 16
    Tag = 5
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
